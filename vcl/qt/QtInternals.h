// What the Qt backend's pieces share among themselves.
#pragma once

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <vector>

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

// The repaints asked for while one lives are made together at its end, straight away: a wake-up
// of the clock paints and shows the moment it makes, with no event posted to the loop and no
// turn of the loop between. One made with `defer` false (a modal loop) first makes those that
// wait, and lets repaints go to Qt as they come until its end.
class RepaintBatch {
 public:
  explicit RepaintBatch(bool defer);
  ~RepaintBatch();
  RepaintBatch(const RepaintBatch&) = delete;
  RepaintBatch& operator=(const RepaintBatch&) = delete;
  // Repaints `rect` of `widget` at the batch's end, or through Qt's update() where no batch
  // defers.
  static void Repaint(QWidget& widget, const QRect& rect);

 private:
  void Paint();

  struct Pending {
    QPointer<QWidget> widget;
    QRegion region;
  };
  bool FDefer;
  std::vector<Pending> FPending;
  RepaintBatch* FOuter;
  static RepaintBatch* FCurrent;
};

void InstallAccessibility();
// Tells assistive technology that a graphic control of the form in `window` changed its text.
void AnnounceTextChange(QWidget* window, TGraphicControl& control);

// The platform's half that makes the peers, beside them; the rest of it derives from this.
class PeerFactory : public TPlatform {
 public:
  std::unique_ptr<TFormPeer> CreateFormPeer(TForm& form) final;
  std::unique_ptr<TWindowPeer> CreateButtonPeer(TButton& button, TWindowPeer& parent) final;
  std::unique_ptr<TWindowPeer> CreatePanelPeer(TPanel& panel, TWindowPeer& parent) final;
};

// The clock's waker of the kind asked for, or the one that can be had.
std::unique_ptr<TWaker> MakeWaker(RealClock& clock, Waker waker);

// Makes Qt's application. Qt's messages are held back meanwhile; when no display can be had,
// the program says so in one line and exits with 1, instead of Qt's abort. `offscreen`: on
// Qt's offscreen platform, at a scale of 1, whatever the environment says.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv, bool offscreen);

}  // namespace vcl::qt
