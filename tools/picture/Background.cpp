// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures are read by Qt's image readers, which need no application
// object; an embedded picture is the attached picture FFmpeg's demuxers
// give for ID3 APIC frames, FLAC PICTURE blocks and the Vorbis comment
// METADATA_BLOCK_PICTURE of Ogg Vorbis and Opus alike.
#include "Background.h"

#include "Raster.h"
#include "RasterImage.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <fcntl.h>
#include <string>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Decoded pictures larger than this are refused rather than read: a
// picture's pixels cost four bytes each, and a huge one should not be what
// makes a render need a big machine.
constexpr int kMaxImageMegabytes = 256;

bool ParseHex(std::string_view digits, TColor& colour) {
  unsigned value = 0;
  for (const char c : digits) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0)
      return false;
    value = value << 4 | static_cast<unsigned>(digit);
  }
  // #rrggbb to the class library's 0x00BBGGRR.
  colour = (value >> 16 & 0xFFu) | (value & 0xFF00u) | (value & 0xFFu) << 16;
  return true;
}

// The bytes of the picture attached to the audio file, or none.
QByteArray EmbeddedPicture(const std::string& audioFile) {
  AVFormatContext* format = nullptr;
  QByteArray bytes;
  if (avformat_open_input(&format, ("file:" + audioFile).c_str(), nullptr, nullptr) != 0)
    return bytes;
  for (unsigned i = 0; i < format->nb_streams && bytes.isEmpty(); ++i) {
    const AVStream* stream = format->streams[i];
    if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && stream->attached_pic.size > 0)
      bytes = QByteArray(reinterpret_cast<const char*>(stream->attached_pic.data),
                         stream->attached_pic.size);
  }
  avformat_close_input(&format);
  return bytes;
}

// libpng reports a broken picture on standard error itself, past Qt's
// messages; while a picture is read, standard error points at /dev/null.
// Pictures are read before the renderer starts any thread, so nothing else
// writes there meanwhile.
class StandardErrorSetAside {
public:
  StandardErrorSetAside() : FSaved(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (FSaved >= 0 && null >= 0)
      ::dup2(null, STDERR_FILENO);
    if (null >= 0)
      ::close(null);
  }
  ~StandardErrorSetAside() {
    if (FSaved >= 0) {
      ::dup2(FSaved, STDERR_FILENO);
      ::close(FSaved);
    }
  }
  StandardErrorSetAside(const StandardErrorSetAside&) = delete;
  StandardErrorSetAside& operator=(const StandardErrorSetAside&) = delete;

private:
  int FSaved;
};

// Reads a picture from device; a null image, with error set, when it cannot.
QImage ReadPicture(QIODevice* device, std::string& error) {
  const StandardErrorSetAside quiet;
  QImageReader reader(device);
  reader.setAllocationLimit(kMaxImageMegabytes);
  reader.setAutoTransform(true); // a photo's orientation tag
  const QSize size = reader.size();
  if (size.isValid() &&
      static_cast<double>(size.width()) * size.height() * 4 > kMaxImageMegabytes * 1048576.0) {
    error = "the picture is " + std::to_string(size.width()) + "x" + std::to_string(size.height()) +
            ", more than " + std::to_string(kMaxImageMegabytes) + " MB to decode";
    return {};
  }
  QImage image = reader.read();
  if (image.isNull())
    error = "cannot read the picture: " + reader.errorString().toStdString();
  return image;
}

// Scales image to cover width x height and keeps its middle.
QImage Cover(const QImage& image, int width, int height) {
  const QImage scaled =
      image.scaled(width, height, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  return scaled.copy((scaled.width() - width) / 2, (scaled.height() - height) / 2, width, height);
}

} // namespace

std::optional<BackgroundChoice> ParseBackground(std::string_view text, std::string& error) {
  BackgroundChoice choice;
  if (text == "cover") {
    choice.What = BackgroundChoice::Kind::Cover;
  } else if (!text.empty() && text[0] == '#') {
    if (text.size() != 7 || !ParseHex(text.substr(1), choice.Colour)) {
      error = "--background needs a colour as #rrggbb, a PNG or JPEG file or cover, not '" +
              std::string(text) + "'";
      return std::nullopt;
    }
  } else {
    choice.What = BackgroundChoice::Kind::Image;
    choice.ImagePath = std::string(text);
  }
  return choice;
}

bool PaintBackground(const BackgroundChoice& choice, const std::string& audioFile, Raster& canvas,
                     std::string& error) {
  canvas.Fill(0, 0, static_cast<std::size_t>(canvas.Width()) * canvas.Height(), choice.Colour);
  QImage image;
  if (choice.What == BackgroundChoice::Kind::Image) {
    QFile file(QString::fromStdString(choice.ImagePath));
    if (!file.open(QIODevice::ReadOnly)) {
      error = file.errorString().toStdString();
      return false;
    }
    image = ReadPicture(&file, error);
    if (image.isNull())
      return false;
  } else if (choice.What == BackgroundChoice::Kind::Cover) {
    QByteArray bytes = EmbeddedPicture(audioFile);
    QBuffer buffer(&bytes);
    std::string ignored; // a cover that cannot be read leaves the colour
    if (!bytes.isEmpty() && buffer.open(QIODevice::ReadOnly))
      image = ReadPicture(&buffer, ignored);
  }
  if (image.isNull())
    return true;
  ImageToRows(Cover(image, canvas.Width(), canvas.Height()), canvas, 0);
  return true;
}
