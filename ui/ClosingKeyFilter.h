#pragma once
// Swallows Return, Enter and Escape aimed at a window or at any of its
// children, before a widget can act on them: a focused button would click
// on Return and a dialog ends itself on Escape, and no key may close the
// main window. Every other event takes its usual path. UI thread.

#include <QObject>

class QWidget;

class ClosingKeyFilter : public QObject {
  public:
    // Filters the application's events for window for as long as it lives.
    explicit ClosingKeyFilter(QWidget& window);
    ~ClosingKeyFilter() override;

    static bool IsClosingKey(int key);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget& window_;
};
