// The Qt backend, as the tools and tests that drive the game through Qt see it. Including this
// says that the includer needs Qt.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <memory>

#include "vcl/Controls.h"
#include "vcl/RealClock.h"

class QWidget;

namespace vcl::qt {

// The widget behind a windowed control; null until it has one.
QWidget* Widget(const TWinControl& control);

// A copy of the picture's pixels as a Qt image, and back.
QImage ToQImage(const TPicture& picture);
TPicture ToPicture(const QImage& image);

// The face that stands in for the font's here, at its pixel height and weight.
QFont ToQFont(const TFont& font);
QColor ToQColor(TColor color);

// What wakes the game's clock: a timerfd where there is one, else a Qt precise timer.
enum class Waker { Best, QtTimer };
std::unique_ptr<RealClock> MakeClock(Waker waker = Waker::Best);

}  // namespace vcl::qt
