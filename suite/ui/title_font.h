// The font a window manager draws window titles in, read from the
// manager's own settings where the layer knows where they are: openbox
// (rc.xml, the ActiveWindow font), icewm (TitleFontNameXft in its
// preferences or theme, else the default its shipped preferences state) and
// fluxbox (the window font of the style its init file names).
// The manager is named by the X server (_NET_SUPPORTING_WM_CHECK and its
// _NET_WM_NAME). Under other managers, or without X, there is none and the
// title width is estimated from the frame (forms.h, TitleWidthNeeded).
#pragma once
#include <QMargins>
#include <optional>
#include <string>
#include <vector>

class QFont;
class QWidget;

namespace ui {

struct TitleFontSetting {
  std::string family;
  double points = 0;
  bool bold = false;
};

// The title font of openbox's rc.xml text (<font place="ActiveWindow">).
std::optional<TitleFontSetting> OpenboxTitleFont(const std::string& rcXml);
// The title font of icewm's preferences or theme texts, the first that
// sets TitleFontNameXft (a fontconfig name, "DejaVu Sans:size=12");
// `statedDefault` takes the commented line "# TitleFontNameXft=..." by
// which the shipped preferences state the default.
std::optional<TitleFontSetting> IcewmTitleFont(const std::vector<std::string>& texts, bool statedDefault);
// The title font of a fluxbox style's texts (the overlay first, then the
// style): the resource window.font, else the style's every-font *font; a
// fontconfig name ("sans-8", "DejaVu Sans-9:bold"), an effect after '|'
// ignored. None for an X core font name (one starting with '-').
std::optional<TitleFontSetting> FluxboxTitleFont(const std::vector<std::string>& styles);
// The style file a fluxbox init text names (session.styleFile), with '~'
// made `home`; a style that is a folder keeps its settings in theme.cfg.
std::string FluxboxStyleFile(const std::string& init, const std::string& home);

// The window manager's name (empty without one or without X).
std::string WindowManagerName();
// True when a window manager runs on the program's X server (one names
// itself on the root window); false without one or without X. Asked of the
// server at most once a second.
bool WindowManagerRunning();
// The frame the window manager states it drew round the window
// (_NET_FRAME_EXTENTS: borders and title bar), asked of the X server; none
// before the window is framed, without a manager or without X. Qt does not
// report it for every window: under fluxbox a dialog's frame stays unknown
// to Qt although the manager frames it.
std::optional<QMargins> ManagerFrameExtents(const QWidget* window);
// Calls `changed` for a window of the program each time the window manager
// states another frame for it (a PropertyNotify of _NET_FRAME_EXTENTS),
// after Qt has taken the event; the frame may change after the window was
// framed (fluxbox: a dialog's title bar one pixel higher a moment later).
// Installed once; nothing without X.
void WatchFrameExtents(void (*changed)(QWidget* window));
// Marks the window transient for its owner (WM_TRANSIENT_FOR), so that
// window managers keep it in front of the owner, as Qt does for dialogs and
// tool windows alone; written again after each show (Qt deletes it when it
// maps a plain window). Nothing without X.
void SetTransientFor(QWidget* window, QWidget* owner);
// The title font of the running window manager at the screen's dots per
// inch, read once; none where it cannot be read.
std::optional<QFont> WindowManagerTitleFont();

}  // namespace ui
