// SPDX-License-Identifier: GPL-3.0-or-later
// Drops through an event filter on the window.
#include "FileDrop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QObject>
#include <QUrl>
#include <QWidget>

namespace {

// The first local file of the drag; empty when there is none.
QString FirstLocalFile(const QMimeData* data) {
  // A null data or a drag without URLs gives the empty string, which the callers read as a
  // refusal.
  if (!data || !data->hasUrls())
    return {};
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && !url.toLocalFile().isEmpty())
      return url.toLocalFile();
  return {};
}

// A child of the window, so Qt deletes it together with the window it filters. FDropped must
// therefore stay callable for as long as the window lives.
class DropFilter : public QObject {
public:
  DropFilter(QWidget& window, std::function<void(const std::string&)> dropped)
      : QObject(&window), FDropped(std::move(dropped)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
    // Move events get the same answer as the enter event, and both event classes derive from
    // QDropEvent, so one cast serves them.
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDropEvent*>(event);
      if (FirstLocalFile(drag->mimeData()).isEmpty())
        drag->ignore();
      else
        drag->acceptProposedAction();
      // True ends the event here, so the window's own drag handlers do not see it.
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString file = FirstLocalFile(drop->mimeData());
      if (file.isEmpty()) {
        drop->ignore();
        return true;
      }
      drop->acceptProposedAction();
      // The URL's text is encoded back to the file system's bytes before it leaves Qt's types.
      FDropped(QFile::encodeName(file).toStdString());
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
    }
  }

private:
  std::function<void(const std::string&)> FDropped;
};

} // namespace

void AcceptFileDrops(QWidget& window, std::function<void(const std::string& nameOnDisk)> dropped) {
  // Without this Qt delivers no drag events to the window, and the filter would have nothing to
  // answer.
  window.setAcceptDrops(true);
  window.installEventFilter(new DropFilter(window, std::move(dropped)));
}
