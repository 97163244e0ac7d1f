#pragma once
#include <QString>
#include <string_view>

class QWidget;

namespace kx {

inline constexpr const char* kApplicationTitle = "HD DVD Kestrix";

// The error text as the error box shows it: a full stop is added when the
// last character sorts after the full stop (so "...file" gets one, "...?" and
// "...!" do not).
QString errorBoxText(std::string_view message);

// The error box: titled with the application title, critical icon, OK.
void showErrorBox(QWidget* parent, const QString& text);

}  // namespace kx
