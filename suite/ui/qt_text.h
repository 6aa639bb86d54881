// Conversions between the suite's UTF-8 byte strings and Qt's texts.
#pragma once
#include <QString>
#include <string>

namespace ui {

inline QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string S(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace ui
