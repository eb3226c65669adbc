#include "tagging/tag_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/tfilestream.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "support/file_io.h"
#include "tagging/id3/riff_chunks.h"
#include "tagging/mp4_boxes.h"

namespace orv {
namespace {

// TagLib's stream over a file we opened ourselves, under the file's own name
// (TagLib tells a file's format from it when we do not know it). It notes
// the lowest position TagLib changes the file from.
class NamedFileStream : public TagLib::FileStream {
 public:
  NamedFileStream(int fd, bool readOnly, std::string name,
                  std::optional<std::uint64_t>& changedFrom)
      : TagLib::FileStream(fd, readOnly), name_(std::move(name)), changedFrom_(changedFrom) {}
  TagLib::FileName name() const override { return name_.c_str(); }

  void writeBlock(const TagLib::ByteVector& data) override {
    changing(tell());
    FileStream::writeBlock(data);
  }
  void insert(const TagLib::ByteVector& data, unsigned long start, unsigned long replace) override {
    changing(static_cast<long>(start));
    FileStream::insert(data, start, replace);
  }
  void removeBlock(unsigned long start, unsigned long length) override {
    changing(static_cast<long>(start));
    FileStream::removeBlock(start, length);
  }
  void truncate(long length) override {
    changing(length);
    FileStream::truncate(length);
  }

 private:
  void changing(long at) {
    const auto position = static_cast<std::uint64_t>(std::max(at, 0L));
    if (!changedFrom_ || position < *changedFrom_) changedFrom_ = position;
  }

  std::string name_;
  std::optional<std::uint64_t>& changedFrom_;
};

const char* formatName(const std::optional<AudioFormat>& format) {
  if (!format) return "audio";
  switch (*format) {
    case AudioFormat::mp3:
      return "MP3";
    case AudioFormat::m4a:
      return "MPEG-4 audio";
    case AudioFormat::flac:
      return "FLAC";
    case AudioFormat::wav:
      return "WAVE";
    case AudioFormat::aiff:
      return "AIFF";
  }
  return "audio";
}

std::string notValid(const std::optional<AudioFormat>& format) {
  return std::string("The file is not a valid ") + formatName(format) + " file.";
}

// Opens without waiting (a FIFO or a device would block in open() or in the
// first read) and refuses anything but a regular file.
void openRegularFile(TagFile& t, bool update, const char* verb) {
  t.fd =
      FileIO::openRetrying(t.path.c_str(), (update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
  if (t.fd < 0) throw tagFailure(verb, t.path, errno);
  struct stat st;
  if (::fstat(t.fd, &st) != 0) throw tagFailure(verb, t.path, errno);
  if (S_ISDIR(st.st_mode)) throw tagFailure(verb, t.path, EISDIR);
  if (!S_ISREG(st.st_mode)) throw tagFailure(verb, t.path, "The file is not a regular file.");
  // Reads of a regular file never wait whatever the flag says: only a file
  // that is written gets its blocking mode back.
  if (!update) return;
  const int flags = ::fcntl(t.fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(t.fd, F_SETFL, flags & ~O_NONBLOCK);
}

// A WAV or AIFF file must be one; to be updated, every chunk must lie inside
// it, since TagLib rewrites the chunk list and the container's size.
void checkChunks(const TagFile& t, bool update, const char* verb) {
  const auto bytes = FileIO::mapDescriptor(t.fd);
  if (!bytes) throw tagFailure(verb, t.path, errno ? errno : EIO);
  const RiffChunks::Layout layout = RiffChunks::layout(bytes->span(), *t.format);
  if (!layout.container || !layout.formatChunk) throw tagFailure(verb, t.path, notValid(t.format));
  if (update && !layout.fits) {
    throw tagFailure(verb, t.path,
                     std::string("The ") + formatName(t.format) +
                         " file is damaged: its chunks do not fit the file, so it is not written.");
  }
}

// An MPEG-4 file to update must be one TagLib saves without harm; a "moov"
// box that says it runs to the end of the file gets its real size first,
// through TagLib's own stream, which then saves the box's new size.
void prepareMp4(const TagFile& t, const char* verb) {
  std::optional<Mp4Boxes::SizeField> openEnded;
  {
    const auto bytes = FileIO::mapDescriptor(t.fd);
    if (!bytes) throw tagFailure(verb, t.path, errno ? errno : EIO);
    if (!Mp4Boxes::fitForSaving(bytes->span())) {
      throw tagFailure(verb, t.path,
                       "The MPEG-4 audio file is damaged: its boxes do not fit the file, "
                       "so it is not written.");
    }
    openEnded = Mp4Boxes::openEndedMoov(bytes->span());
  }
  if (openEnded) {
    t.file->seek(static_cast<long>(openEnded->at));
    t.file->writeBlock(TagLib::ByteVector::fromUInt(openEnded->size));
  }
}

// TagLib keeps a frame's header, with its flags, to the frame and the classes
// made from it; the pointer to that member, named through one such class,
// reaches it on any frame.
struct FrameHeaders : TagLib::ID3v2::Frame {
  static const TagLib::ID3v2::Frame::Header& of(const TagLib::ID3v2::Frame& frame) {
    return *(frame.*(&FrameHeaders::header))();
  }
};

// TagLib reads a frame that is encrypted, or marked as one of a group, as if
// its stored bytes were its data, and saves it as a plain frame of those
// bytes: an encrypted comment becomes a comment of garbage. Such frames are
// left out of what is read and saved.
void dropFramesTagLibMisreads(const TagFile& t) {
  TagLib::ID3v2::Tag* tag = t.id3v2Tag(false);
  if (!tag) return;
  std::vector<TagLib::ID3v2::Frame*> misread;
  for (TagLib::ID3v2::Frame* frame : tag->frameList()) {
    const auto& header = FrameHeaders::of(*frame);
    if (header.encryption() || header.groupingIdentity()) {
      misread.push_back(frame);
    }
  }
  for (TagLib::ID3v2::Frame* frame : misread) tag->removeFrame(frame, true);
}

void openStream(TagFile& t, TagFileMode mode, const char* verb) {
  if (mode == TagFileMode::updateInMemory) {
    const auto bytes = FileIO::readDescriptor(t.fd);
    if (!bytes) throw tagFailure(verb, t.path, errno ? errno : EIO);
    auto memory = std::make_unique<TagLib::ByteVectorStream>(TagLib::ByteVector(
        reinterpret_cast<const char*>(bytes->data()), static_cast<unsigned int>(bytes->size())));
    t.memory = memory.get();
    t.stream = std::move(memory);
    return;
  }
  // TagLib closes the descriptor it gets. A read hands over its own (a read
  // needs no descriptor after TagLib's); an update keeps one for its checks.
  const bool read = mode == TagFileMode::read;
  const int given = read ? t.fd : ::fcntl(t.fd, F_DUPFD_CLOEXEC, 0);
  if (given < 0) throw tagFailure(verb, t.path, errno);
  auto stream = std::make_unique<NamedFileStream>(given, read, t.path, t.changedFrom);
  if (!stream->isOpen()) {
    ::close(given);
    if (read) t.fd = -1;
    throw tagFailure(verb, t.path, EIO);
  }
  if (read) t.fd = -1;
  t.stream = std::move(stream);
}

void openTagLibFile(TagFile& t, const char* verb) {
  auto* factory = TagLib::ID3v2::FrameFactory::instance();
  const auto fast = TagLib::AudioProperties::Fast;
  if (!t.format) {
    t.ref = std::make_unique<TagLib::FileRef>(t.stream.get(), true, fast);
    t.file = t.ref->isNull() ? nullptr : t.ref->file();
    if (!t.file || !t.file->isValid()) {
      throw tagFailure(verb, t.path, "The file is not in an audio format that can be read.");
    }
    t.mpeg = dynamic_cast<TagLib::MPEG::File*>(t.file);
    t.mp4 = dynamic_cast<TagLib::MP4::File*>(t.file);
    t.flac = dynamic_cast<TagLib::FLAC::File*>(t.file);
    t.wav = dynamic_cast<TagLib::RIFF::WAV::File*>(t.file);
    t.aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(t.file);
    return;
  }
  switch (*t.format) {
    case AudioFormat::mp3:
      t.owned = std::make_unique<TagLib::MPEG::File>(t.stream.get(), factory, true, fast);
      t.mpeg = static_cast<TagLib::MPEG::File*>(t.owned.get());
      break;
    case AudioFormat::m4a:
      t.owned = std::make_unique<TagLib::MP4::File>(t.stream.get(), true, fast);
      t.mp4 = static_cast<TagLib::MP4::File*>(t.owned.get());
      break;
    case AudioFormat::flac:
      t.owned = std::make_unique<TagLib::FLAC::File>(t.stream.get(), factory, true, fast);
      t.flac = static_cast<TagLib::FLAC::File*>(t.owned.get());
      break;
    case AudioFormat::wav:
      t.owned = std::make_unique<TagLib::RIFF::WAV::File>(t.stream.get(), true, fast);
      t.wav = static_cast<TagLib::RIFF::WAV::File*>(t.owned.get());
      break;
    case AudioFormat::aiff:
      t.owned = std::make_unique<TagLib::RIFF::AIFF::File>(t.stream.get(), true, fast);
      t.aiff = static_cast<TagLib::RIFF::AIFF::File*>(t.owned.get());
      break;
  }
  t.file = t.owned.get();
  // A file without any audio (an MP3 in which no frame is found) is no music
  // file, whatever its tags hold.
  if (!t.file || !t.file->isValid() || !t.file->audioProperties() ||
      (t.mpeg && t.file->audioProperties()->sampleRate() <= 0)) {
    throw tagFailure(verb, t.path, notValid(t.format));
  }
}

}  // namespace

TagFile::~TagFile() {
  closeTagLib();
  if (fd >= 0) ::close(fd);
}

void TagFile::closeTagLib() {
  // TagLib's objects go before the stream they read from.
  file = nullptr;
  mpeg = nullptr;
  mp4 = nullptr;
  flac = nullptr;
  wav = nullptr;
  aiff = nullptr;
  ref.reset();
  owned.reset();
  memory = nullptr;
  stream.reset();
}

std::unique_ptr<TagFile> openTagFile(const std::string& path, std::optional<AudioFormat> format,
                                     TagFileMode mode, const char* verb) {
  auto t = std::make_unique<TagFile>();
  t->path = path;
  t->format = format;
  const bool update = mode != TagFileMode::read;
  openRegularFile(*t, update, verb);
  if (format == AudioFormat::wav || format == AudioFormat::aiff) checkChunks(*t, update, verb);
  openStream(*t, mode, verb);
  openTagLibFile(*t, verb);
  if (update && t->mp4) prepareMp4(*t, verb);
  dropFramesTagLibMisreads(*t);
  return t;
}

TagLib::ID3v2::Tag* TagFile::id3v2Tag(bool create) const {
  if (mpeg) return (create || mpeg->hasID3v2Tag()) ? mpeg->ID3v2Tag(create) : nullptr;
  if (wav) return (create || wav->hasID3v2Tag()) ? wav->ID3v2Tag() : nullptr;
  if (aiff) return (create || aiff->hasID3v2Tag()) ? aiff->tag() : nullptr;
  if (flac) return flac->hasID3v2Tag() ? flac->ID3v2Tag() : nullptr;
  return nullptr;
}

std::string fileNameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<AudioFormat> formatOf(const std::string& path) {
  const std::string name = fileNameOf(path);
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos) return std::nullopt;
  return AudioFormats::fromFileExtension(std::string_view(name).substr(dot + 1));
}

bool isID3Format(const std::optional<AudioFormat>& format) {
  return format == AudioFormat::mp3 || format == AudioFormat::wav || format == AudioFormat::aiff;
}

OrvellionError tagFailure(const char* verb, const std::string& path,
                          const std::string& description) {
  return OrvellionError::tagEngineFailure(std::string(verb) + fileNameOf(path) + ": " +
                                          description);
}

OrvellionError tagFailure(const char* verb, const std::string& path, int error) {
  return tagFailure(verb, path, std::generic_category().message(error));
}

}  // namespace orv
