#pragma once
// Texts between the layers: the data and phone layers hold UTF-8 std::string,
// widgets hold QString.
#include "Platform/Ui/UiApi.h"

#include <QString>

#include <string>

namespace ui {

inline QString ToQ(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
inline std::string FromQ(const QString& text) { return text.toStdString(); }

// The text of an id from the current language library; empty when it has none.
UI_API QString ResText(unsigned textId);

} // namespace ui
