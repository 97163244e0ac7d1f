#pragma once
#include <QWidget>

namespace kx {

inline constexpr int kLogoWidth = 125;
inline constexpr int kLogoHeight = 31;

// FormResize: the logo's left edge for the window's outer width.
constexpr int logoLeft(int outerWidth) { return outerWidth <= 432 ? 153 : outerWidth / 2 - 63; }

// imLogo: an HD DVD-like mark, drawn rather than loaded, on a transparent ground.
class LogoWidget : public QWidget {
 public:
  explicit LogoWidget(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace kx
