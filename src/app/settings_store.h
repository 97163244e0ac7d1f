#pragma once
#include <QByteArray>
#include <QDateTime>

namespace kx {

class TfMain;

// The per-user store: the registry key Software\Tollmere\Kestrix on Windows,
// the user's configuration file elsewhere.
inline constexpr const char* kSettingsOrganisation = "Tollmere";
inline constexpr const char* kSettingsApplication = "Kestrix";

// Loads the stored values into the window, in the order they are listed.
// A value of the wrong type is passed over and the others still load; the
// error naming it (or each of them) is raised at the end.
void loadSettings(TfMain& form);
// Stores the window's values; the geometry only when not maximised, and
// "Install" only the first time.
void saveSettings(TfMain& form);

// "Install": a little-endian double counting days since 30 December 1899,
// its fraction the time of day.
QByteArray installStamp(const QDateTime& local);

}  // namespace kx
