// What the Qt backend's pieces share among themselves.
#pragma once

#include <QApplication>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include "QtBackend.h"
#include "vcl/Forms.h"

namespace vcl::qt {

inline QRect ToQRect(const TRect& rect) {
  return QRect(rect.Left, rect.Top, rect.Width(), rect.Height());
}
inline TRect ToTRect(const QRect& rect) {
  return TRect::Bounds(rect.x(), rect.y(), rect.width(), rect.height());
}
TRegion ToTRegion(const QRegion& region);

// A system colour as the application's palette has it.
TColor ThemeColor(TColor color);

// A windowed control's widget.
class QtWindowPeer {
 public:
  virtual ~QtWindowPeer() = default;
  virtual QWidget* Widget() const = 0;
};

// The form's window; its interface for assistive technology is made by InstallAccessibility().
class FormWindow : public QWidget {
 public:
  explicit FormWindow(TForm& form);
  TForm& Form() const { return FForm; }
  // Shows the window, moved where need be to lie whole in its screen's work area.
  void ShowOnScreen();

 protected:
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void MoveOnScreen();
  void FrameKnown();

  TForm& FForm;
  bool FFramePending = false;
};

void InstallAccessibility();
// Tells assistive technology that a graphic control of the form in `window` changed its text.
void AnnounceTextChange(QWidget* window, TGraphicControl& control);

std::unique_ptr<TFormPeer> MakeFormPeer(TForm& form);
std::unique_ptr<TWindowPeer> MakeButtonPeer(TButton& button, TWindowPeer& parent);
std::unique_ptr<TWindowPeer> MakePanelPeer(TPanel& panel, TWindowPeer& parent);

// Makes Qt's application. Qt's messages are held back meanwhile; when no display can be had,
// the program says so in one line and exits with 1, instead of Qt's abort. `offscreen`: on
// Qt's offscreen platform, at a scale of 1, whatever the environment says.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv, bool offscreen);

}  // namespace vcl::qt
