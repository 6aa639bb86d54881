// The window manager's title font from its own settings files.
#include "suite/ui/title_font.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QFont>
#include <QGuiApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QScreen>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

// xcb's header found and a Qt built for X: the server is asked.
#if defined(MORVELAN_HAVE_XCB) && QT_CONFIG(xcb)
#define MORVELAN_ASK_X_SERVER 1
#include <xcb/xcb.h>
#endif

namespace ui {

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string();
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Env(const char* name, const std::string& otherwise) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : otherwise;
}

std::string Home() { return Env("HOME", ""); }

// The first of the files that exists, read.
std::string FirstText(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    std::string t = ReadText(p);
    if (!t.empty()) return t;
  }
  return std::string();
}

// A fontconfig name: "DejaVu Sans:size=12", "sans-serif-12:bold",
// "Sans:weight=bold:size=10".
std::optional<TitleFontSetting> FontconfigName(const std::string& name) {
  TitleFontSetting f;
  std::stringstream parts(name);
  std::string part;
  bool first = true;
  while (std::getline(parts, part, ':')) {
    if (first) {
      first = false;
      // "family-size": a size after the last '-' of the family.
      const size_t dash = part.find_last_of('-');
      const bool sized = dash != std::string::npos && dash > 0 && dash + 1 < part.size() &&
                         part.find_first_not_of("0123456789.", dash + 1) == std::string::npos;
      f.family = sized ? part.substr(0, dash) : part;
      if (sized) f.points = std::atof(part.c_str() + dash + 1);
      continue;
    }
    if (part.rfind("size=", 0) == 0) f.points = std::atof(part.c_str() + 5);
    else if (part == "bold" || part == "weight=bold" || part == "style=Bold") f.bold = true;
  }
  if (f.family.empty() || f.points <= 0) return std::nullopt;
  return f;
}

std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return std::string();
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// The quoted value of `key = "value"` on a line of its own in an icewm
// settings text; with `commented`, of the line "# key = "value"" (the
// shipped preferences state each default so).
bool QuotedSetting(const std::string& text, const std::string& key, bool commented, std::string& value) {
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::string l = Trimmed(line);
    if (commented) {
      if (l.empty() || l[0] != '#') continue;
      l = Trimmed(l.substr(1));
    }
    if (l.compare(0, key.size(), key) != 0) continue;
    l = Trimmed(l.substr(key.size()));
    if (l.empty() || l[0] != '=') continue;
    l = Trimmed(l.substr(1));
    const size_t end = l.size() > 1 && l[0] == '"' ? l.find('"', 1) : std::string::npos;
    if (end == std::string::npos) continue;
    value = l.substr(1, end - 1);
    return true;
  }
  return false;
}

}  // namespace

std::optional<TitleFontSetting> OpenboxTitleFont(const std::string& rcXml) {
  size_t start = std::string::npos;
  for (size_t at = rcXml.find("<font"); at != std::string::npos; at = rcXml.find("<font", at + 1)) {
    const size_t close = rcXml.find('>', at);
    if (close == std::string::npos) break;
    if (rcXml.compare(at, close - at, "<font") != 0 &&
        rcXml.substr(at, close - at).find("\"ActiveWindow\"") != std::string::npos) {
      start = close + 1;
      break;
    }
  }
  if (start == std::string::npos) return std::nullopt;
  const std::string inner = rcXml.substr(start, rcXml.find("</font>", start) - start);
  auto field = [&](const std::string& tag) {
    const size_t a = inner.find("<" + tag + ">");
    if (a == std::string::npos) return std::string();
    const size_t from = a + tag.size() + 2, to = inner.find("</" + tag + ">", from);
    return to == std::string::npos ? std::string() : Trimmed(inner.substr(from, to - from));
  };
  TitleFontSetting f;
  f.family = field("name");
  f.points = std::atof(field("size").c_str());
  f.bold = field("weight") == "bold" || field("weight") == "Bold";
  if (f.family.empty() || f.points <= 0) return std::nullopt;
  return f;
}

std::optional<TitleFontSetting> IcewmTitleFont(const std::vector<std::string>& texts, bool statedDefault) {
  for (bool comment : {false, true}) {
    if (comment && !statedDefault) break;
    for (const std::string& t : texts) {
      std::string value;
      if (QuotedSetting(t, "TitleFontNameXft", comment, value)) return FontconfigName(value);
    }
  }
  return std::nullopt;
}

namespace {

// The value of an X resource line "key: value" of a fluxbox init or style
// text (keys compared without case; '!' and '#' start comments); empty when
// none sets it.
std::string ResourceValue(const std::string& text, const std::string& key) {
  std::stringstream lines(text);
  std::string found;
  for (std::string line; std::getline(lines, line);) {
    const std::string l = Trimmed(line);
    const size_t colon = l.find(':');
    if (l.empty() || l[0] == '!' || l[0] == '#' || colon == std::string::npos) continue;
    std::string k = Trimmed(l.substr(0, colon));
    for (char& ch : k) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (k == key) found = Trimmed(l.substr(colon + 1));  // the last line holds
  }
  return found;
}

}  // namespace

std::optional<TitleFontSetting> FluxboxTitleFont(const std::vector<std::string>& styles) {
  for (const char* key : {"window.font", "*.font", "*font"})
    for (const std::string& t : styles) {
      std::string value = ResourceValue(t, key);
      value = Trimmed(value.substr(0, value.find('|')));
      if (value.empty()) continue;
      if (value[0] == '-') return std::nullopt;
      return FontconfigName(value);
    }
  return std::nullopt;
}

std::string FluxboxStyleFile(const std::string& init, const std::string& home) {
  std::string style = ResourceValue(init, "session.stylefile");
  if (style.rfind("~/", 0) == 0) style = home + style.substr(1);
  if (style.empty()) return style;
  std::ifstream file(style + "/theme.cfg");
  return file ? style + "/theme.cfg" : style;
}

#ifdef MORVELAN_ASK_X_SERVER
namespace {

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// Atoms are kept once the server knows them (a program speaks to one
// server); one a manager has not made yet is asked again.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  static std::map<std::string, xcb_atom_t> known;
  const auto k = known.find(name);
  if (k != known.end()) return k->second;
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(r);
  if (a != XCB_ATOM_NONE) known[name] = a;
  return a;
}

// The property's value when it has that type (empty otherwise); at most
// 256 32-bit units are read.
std::string Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t p, xcb_atom_t type) {
  std::string out;
  xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, p, type, 0, 256), nullptr);
  if (r && r->type == type) out.assign(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
  std::free(r);
  return out;
}

// The window the manager names itself on (_NET_SUPPORTING_WM_CHECK of the
// root window), 0 without a manager.
xcb_window_t ManagerCheckWindow(xcb_connection_t* c) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
  if (!screen || check == XCB_ATOM_NONE) return 0;
  const std::string child = Property(c, screen->root, check, XCB_ATOM_WINDOW);
  if (child.size() != sizeof(xcb_window_t)) return 0;
  xcb_window_t w = 0;
  std::memcpy(&w, child.data(), sizeof w);
  return w;
}

}  // namespace
#endif

std::string WindowManagerName() {
#ifdef MORVELAN_ASK_X_SERVER
  xcb_connection_t* c = Connection();
  if (!c) return std::string();
  const xcb_window_t w = ManagerCheckWindow(c);
  const xcb_atom_t name = Atom(c, "_NET_WM_NAME"), utf8 = Atom(c, "UTF8_STRING");
  if (!w || name == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return std::string();
  return Property(c, w, name, utf8);
#else
  return std::string();
#endif
}

bool WindowManagerRunning() {
#ifdef MORVELAN_ASK_X_SERVER
  static QElapsedTimer asked;
  static bool running = false;
  if (!asked.isValid() || asked.elapsed() > 1000) {
    xcb_connection_t* c = Connection();
    running = c && ManagerCheckWindow(c) != 0;
    asked.start();
  }
  return running;
#else
  return false;
#endif
}

std::optional<QMargins> ManagerFrameExtents(const QWidget* window) {
#ifdef MORVELAN_ASK_X_SERVER
  xcb_connection_t* c = Connection();
  if (!c || !window || !window->isWindow() || !window->testAttribute(Qt::WA_WState_Created)) return std::nullopt;
  const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
  if (extents == XCB_ATOM_NONE) return std::nullopt;
  const std::string v = Property(c, xcb_window_t(window->winId()), extents, XCB_ATOM_CARDINAL);
  if (v.size() != 4 * sizeof(uint32_t)) return std::nullopt;
  uint32_t e[4];  // left, right, top, bottom
  std::memcpy(e, v.data(), sizeof e);
  // A frame wider than any screen is no frame a manager draws.
  for (uint32_t x : e)
    if (x > 4096) return std::nullopt;
  return QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3]));
#else
  (void)window;
  return std::nullopt;
#endif
}

#ifdef MORVELAN_ASK_X_SERVER
namespace {

class FrameExtentsFilter : public QAbstractNativeEventFilter {
public:
  explicit FrameExtentsFilter(void (*changed)(QWidget*)) : changed_(changed) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* p = static_cast<const xcb_property_notify_event_t*>(message);
    xcb_connection_t* c = Connection();
    if (!c || p->atom != Atom(c, "_NET_FRAME_EXTENTS")) return false;
    // Qt reads the new frame when it takes the event, after this filter.
    const WId id = WId(p->window);
    void (*changed)(QWidget*) = changed_;
    QTimer::singleShot(0, qApp, [id, changed] {
      if (QWidget* w = QWidget::find(id)) changed(w);
    });
    return false;
  }

private:
  void (*changed_)(QWidget*);
};

}  // namespace
#endif

void WatchFrameExtents(void (*changed)(QWidget* window)) {
#ifdef MORVELAN_ASK_X_SERVER
  static FrameExtentsFilter* filter = nullptr;
  if (filter || !qApp || !changed || !Connection()) return;
  filter = new FrameExtentsFilter(changed);
  qApp->installNativeEventFilter(filter);
#else
  (void)changed;
#endif
}

namespace {

const char* const kTransientOwner = "ui_transientOwner";

// Writes WM_TRANSIENT_FOR of the window's X window: its owner's.
void WriteTransientFor(QWidget* window) {
#ifdef MORVELAN_ASK_X_SERVER
  xcb_connection_t* c = Connection();
  const auto* owner = qobject_cast<QWidget*>(window->property(kTransientOwner).value<QObject*>());
  if (!c || !owner || !window->testAttribute(Qt::WA_WState_Created) || !owner->testAttribute(Qt::WA_WState_Created))
    return;
  const xcb_window_t w = xcb_window_t(window->winId()), o = xcb_window_t(owner->winId());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &o);
  xcb_flush(c);
#else
  (void)window;
#endif
}

// Qt deletes WM_TRANSIENT_FOR of a plain window each time it maps it (it
// keeps the property for dialogs and tool windows alone), after the show
// event: the owner is written again once the show has run. The managers
// read the property when it changes, also for a window just mapped.
class TransientRewriter : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && o->isWidgetType()) {
      QPointer<QWidget> w(static_cast<QWidget*>(o));
      QTimer::singleShot(0, this, [w] {
        if (w && w->isVisible()) WriteTransientFor(w);
      });
    }
    return false;
  }
};

}  // namespace

void SetTransientFor(QWidget* window, QWidget* owner) {
  if (!window || !owner || window == owner) return;
  static QPointer<TransientRewriter> rewriter;
  if (!rewriter && qApp) rewriter = new TransientRewriter(qApp);
  if (!rewriter) return;
  const bool first = !window->property(kTransientOwner).isValid();
  window->setProperty(kTransientOwner, QVariant::fromValue<QObject*>(owner));
  if (first) window->installEventFilter(rewriter);
  if (window->isVisible()) WriteTransientFor(window);
}

std::optional<QFont> WindowManagerTitleFont() {
  static const std::optional<QFont> font = []() -> std::optional<QFont> {
    const std::string wm = WindowManagerName();
    const std::string config = Env("XDG_CONFIG_HOME", Home() + "/.config");
    std::optional<TitleFontSetting> f;
    // The names the managers give (icewm adds its version: "IceWM 3.3.1 (Linux/x86_64)").
    if (wm.rfind("Openbox", 0) == 0) {
      std::vector<std::string> paths = {config + "/openbox/rc.xml"};
      std::stringstream dirs(Env("XDG_CONFIG_DIRS", "/etc/xdg"));
      for (std::string d; std::getline(dirs, d, ':');) paths.push_back(d + "/openbox/rc.xml");
      f = OpenboxTitleFont(FirstText(paths));
    } else if (wm.rfind("IceWM", 0) == 0) {
      std::string own = Env("ICEWM_PRIVCFG", "");
      if (own.empty()) own = ReadText(config + "/icewm/preferences").empty() ? Home() + "/.icewm" : config + "/icewm";
      // As icewm reads them: overrides, then the theme, then preferences.
      std::vector<std::string> texts;
      for (const std::string& d : {own, std::string("/etc/icewm"), std::string("/etc/X11/icewm")})
        texts.push_back(ReadText(d + "/prefoverride"));
      std::string theme = "default/default.theme";
      if (!QuotedSetting(ReadText(own + "/theme"), "Theme", false, theme))
        QuotedSetting(ReadText(own + "/preferences"), "Theme", false, theme);
      texts.push_back(FirstText({own + "/themes/" + theme, "/usr/share/icewm/themes/" + theme}));
      for (const std::string& p : {own + "/preferences", std::string("/etc/icewm/preferences"),
                                   std::string("/etc/X11/icewm/preferences"), std::string("/usr/share/icewm/preferences")})
        texts.push_back(ReadText(p));
      f = IcewmTitleFont(texts, true);
    } else if (wm.rfind("Fluxbox", 0) == 0) {
      // fluxbox lays the user's init file from its own at first start; the
      // style without one is the one it was built with.
      const std::string init = FirstText({Home() + "/.fluxbox/init", "/etc/X11/fluxbox/init"});
      std::string style = FluxboxStyleFile(init, Home());
      if (style.empty()) style = "/usr/share/fluxbox/styles/Squared_for_Debian/theme.cfg";
      std::string overlay = ResourceValue(init, "session.styleoverlay");
      if (overlay.rfind("~/", 0) == 0) overlay = Home() + overlay.substr(1);
      f = FluxboxTitleFont({overlay.empty() ? std::string() : ReadText(overlay), ReadText(style)});
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!f || !screen) return std::nullopt;
    // The managers draw in points at the X server's resolution (Xft.dpi
    // where it is set, which Qt then takes as its own).
    const double logical = screen->logicalDotsPerInchY();
    const double dpi = logical != 96 ? logical : screen->physicalDotsPerInchY();
    QFont q(QString::fromStdString(f->family));
    q.setPointSizeF(f->points * dpi / logical);
    q.setBold(f->bold);
    return q;
  }();
  return font;
}

}  // namespace ui
