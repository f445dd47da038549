// SPDX-License-Identifier: GPL-3.0-or-later
// Qt draws text only with an application object, which picks fonts through
// its platform plugin; the "offscreen" one needs no display and reads the
// system's fonts through fontconfig. It is made only when a title is drawn,
// once, so a render without a title starts as fast as before.
#include "Title.h"

#include "Raster.h"
#include "RasterImage.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

constexpr double kFontShare = 0.62;     // of the title's line, the font's pixel size
constexpr int kSideMarginFraction = 16; // of the canvas's width, kept clear on each side

// The offscreen platform, whatever QT_QPA_PLATFORM says: a title drawn on a
// desktop is drawn as on a server.
QGuiApplication* TextEngine() {
  static int argc = 3;
  static char name[] = "spectrum-render", option[] = "-platform", platform[] = "offscreen";
  static char* argv[] = {name, option, platform, nullptr};
  static std::unique_ptr<QGuiApplication> app(
      QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv));
  return qobject_cast<QGuiApplication*>(QGuiApplication::instance());
}

std::string Tag(const AVDictionary* tags, const char* key) {
  const AVDictionaryEntry* entry = av_dict_get(tags, key, nullptr, 0);
  return entry && entry->value ? entry->value : "";
}

} // namespace

bool IsTitleText(std::string_view text) {
  const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (decoded.toUtf8() != QByteArray(text.data(), static_cast<qsizetype>(text.size())))
    return false; // not well-formed UTF-8
  for (const QChar c : decoded)
    if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator)
      return false;
  return true;
}

std::string TitleFromTags(const std::string& audioFile) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, ("file:" + audioFile).c_str(), nullptr, nullptr) != 0)
    return {};
  // Ogg keeps its comments with the stream, the other formats with the file.
  if (!av_dict_get(format->metadata, "title", nullptr, 0) &&
      !av_dict_get(format->metadata, "artist", nullptr, 0))
    avformat_find_stream_info(format, nullptr);
  std::string artist = Tag(format->metadata, "artist"), title = Tag(format->metadata, "title");
  for (unsigned i = 0; i < format->nb_streams && artist.empty() && title.empty(); ++i) {
    artist = Tag(format->streams[i]->metadata, "artist");
    title = Tag(format->streams[i]->metadata, "title");
  }
  avformat_close_input(&format);
  QString line = QString::fromStdString(artist).trimmed();
  const QString name = QString::fromStdString(title).trimmed();
  if (!line.isEmpty() && !name.isEmpty())
    line += QString::fromUtf8(" \u2014 ");
  line += name;
  for (QChar& c : line)
    if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator)
      c = QLatin1Char(' ');
  return line.simplified().toStdString();
}

bool DrawTitle(const std::string& text, int y, int height, Raster& canvas, std::string& error) {
  if (text.empty() || height <= 0)
    return true;
  if (!TextEngine()) {
    error = "cannot start Qt's text engine for the title";
    return false;
  }
  // The band of the canvas, drawn on and copied back: the text is blended
  // over whatever background lies there.
  QImage band = RowsToImage(canvas, y, height);
  QFont font(QStringLiteral("sans-serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(std::max(1, static_cast<int>(height * kFontShare)));
  font.setWeight(QFont::DemiBold);
  const int margin = canvas.Width() / kSideMarginFraction;
  const QString shown = QFontMetrics(font).elidedText(QString::fromStdString(text), Qt::ElideRight,
                                                      canvas.Width() - 2 * margin);
  {
    QPainter painter(&band);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    const int shadow = std::max(1, font.pixelSize() / 16);
    // A dark shadow under light text: readable on a picture as on a colour.
    painter.setPen(QColor(0, 0, 0, 160));
    painter.drawText(QRect(shadow, shadow, band.width(), height), Qt::AlignCenter, shown);
    painter.setPen(QColor(240, 240, 240));
    painter.drawText(QRect(0, 0, band.width(), height), Qt::AlignCenter, shown);
  }
  ImageToRows(band, canvas, y);
  return true;
}
