#include "platform/framework/FolderItem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <system_error>

#include "platform/framework/Application.h"
#include "platform/framework/Picture.h"
#include "platform/framework/PictureData.h"
#include "platform/framework/System.h"
#include "platform/host/Host.h"

namespace fs = std::filesystem;

namespace qb {

namespace {

// Nothing the program reads is near this; a larger file is refused, not loaded.
constexpr std::uintmax_t kMaxReadBytes = 16u << 20;

bool ReadAll(const fs::path& p, std::vector<uint8_t>& out) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return false;
  auto size = fs::file_size(p, ec);
  if (ec || size > kMaxReadBytes) return false;
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The file a chain of symbolic links ends at (it need not exist); empty for
// a loop or a link that cannot be read.
fs::path ResolveLinks(fs::path p) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::error_code ec;
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) return {};
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return {};
}

std::function<std::string()>& ChosenTempSuffixes() {
  static std::function<std::string()> next;
  return next;
}

// A new file beside `target` under a name no one can guess, made only where
// nothing (not even a link) has that name; -1 when the folder refuses.
int CreateTempBeside(const fs::path& target, fs::path& temp) {
  std::random_device random;
  for (int attempt = 0; attempt < 8; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".new-%08x%08x", random(), random());
    temp = target;
    temp += ChosenTempSuffixes() ? ChosenTempSuffixes()() : std::string(suffix);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// A name CreateTempBeside gives beside a file named `base`: ".new-" and
// sixteen lowercase hexadecimal digits.
bool IsTempNameOf(const std::string& name, const std::string& base) {
  const std::string mark = base + ".new-";
  if (name.size() != mark.size() + 16 || !name.starts_with(mark)) return false;
  return std::all_of(name.begin() + static_cast<long>(mark.size()), name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Where the system applications stood, the desktop's own programs stand.
std::optional<SystemProgram> SystemProgramAt(const fs::path& p) {
  const fs::path item = p.lexically_normal();
  if (item == SpecialFolder::Applications()->NativePath() / "System Preferences.app")
    return SystemProgram::Settings;
  const fs::path coreServices = SpecialFolder::System()->NativePath() / "Library" / "CoreServices";
  if (item == coreServices / "Software Update.app")
    return SystemProgram::Updates;
  return std::nullopt;
}

std::vector<Ref<FileType>>& FileTypeRegistry() {
  static std::vector<Ref<FileType>> types;
  return types;
}

}  // namespace

void SetSaveTempSuffixes(std::function<std::string()> next) { ChosenTempSuffixes() = std::move(next); }

FolderItem::FolderItem(fs::path path) : path_(std::move(path)) {}

Ref<FolderItem> FolderItem::Child(const std::string& name) const {
  return New<FolderItem>(path_ / name);
}

Ref<FolderItem> FolderItem::Parent() const {
  fs::path p = path_;
  if (p.has_filename() == false && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
  if (p == p.root_path() || p.empty() || !p.has_parent_path()) return nullptr;
  return New<FolderItem>(p.parent_path());
}

bool FolderItem::Exists() const {
  if (auto program = SystemProgramAt(path_)) return Runtime::host().HasSystemProgram(*program);
  std::error_code ec;
  return fs::exists(path_, ec);
}

bool FolderItem::Directory() const {
  std::error_code ec;
  return fs::is_directory(path_, ec);
}

std::string FolderItem::Name() const {
  fs::path p = path_;
  if (!p.has_filename() && p.has_parent_path()) p = p.parent_path();
  return p.filename().string();
}

std::string FolderItem::DisplayName() const { return shownName_.empty() ? Name() : shownName_; }

void FolderItem::SetRunningProgram(int pid, std::string name) {
  pid_ = pid;
  shownName_ = std::move(name);
}

std::string FolderItem::AbsolutePath() const {
  std::string out;
  for (const auto& part : fs::absolute(path_).relative_path()) {
    if (part.empty()) continue;
    if (!out.empty()) out += ':';
    // ':' joins the names, so a ':' inside a name is written '/', as the
    // classic paths wrote it; otherwise "a:b" would read as two names.
    std::string name = part.string();
    std::replace(name.begin(), name.end(), ':', '/');
    out += name;
  }
  return out;
}

void FolderItem::CreateAsFolder() const {
  std::error_code ec;
  fs::create_directories(path_, ec);
}

bool FolderItem::Launch(bool activate) const {
  if (auto program = SystemProgramAt(path_)) return Runtime::host().StartSystemProgram(*program);
  return Runtime::host().Launch(path_.string(), activate);
}

Ref<Picture> FolderItem::OpenAsPicture() const {
  std::error_code ec;
  if (!fs::is_regular_file(path_, ec)) return nullptr;
  QImage img(QString::fromStdString(path_.string()));
  if (img.isNull()) return nullptr;
  // A picture's transparency lives in its mask (grey = 255 - alpha), its
  // colour stays opaque: split them before the picture takes the pixels.
  QImage colour = img.convertToFormat(QImage::Format_ARGB32);
  QImage grey;
  if (img.hasAlphaChannel()) {
    grey = QImage(colour.size(), QImage::Format_ARGB32);
    for (int y = 0; y < colour.height(); ++y) {
      auto* src = reinterpret_cast<QRgb*>(colour.scanLine(y));
      auto* dst = reinterpret_cast<QRgb*>(grey.scanLine(y));
      for (int x = 0; x < colour.width(); ++x) {
        const int g = 255 - qAlpha(src[x]);
        dst[x] = qRgb(g, g, g);
        src[x] = qRgb(qRed(src[x]), qGreen(src[x]), qBlue(src[x]));
      }
    }
  }
  auto data = std::make_shared<PictureData>();
  data->image = colour.convertToFormat(kPictureFormat);
  auto pic = New<Picture>(data);
  if (!grey.isNull()) {
    Ref<Picture> mask = pic->Mask(true);
    mask->Data().image = grey.convertToFormat(kPictureFormat);
    mask->Touch();
  }
  pic->Touch();
  return pic;
}

Ref<Sound> FolderItem::OpenAsSound() const {
  std::vector<uint8_t> bytes;
  if (!ReadAll(path_, bytes)) return nullptr;
  auto tag = [&](size_t at, const char* t) { return std::equal(t, t + 4, bytes.begin() + at); };
  if (bytes.size() < 44 || !tag(0, "RIFF") || !tag(8, "WAVE")) return nullptr;
  return New<Sound>(std::move(bytes));
}

Ref<BinaryStream> FolderItem::OpenAsBinaryFile(bool readWrite) const {
  if (readWrite) return nullptr;  // the program only reads existing files
  std::vector<uint8_t> bytes;
  if (!ReadAll(path_, bytes)) return nullptr;
  return New<BinaryStream>(std::move(bytes));
}

Ref<BinaryStream> FolderItem::CreateBinaryFile(const std::string& fileType) const {
  // Users keep settings in dotfile folders: a link is written through, not replaced.
  const fs::path target = ResolveLinks(path_);
  if (target.empty()) return nullptr;
  struct stat st {};
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  // Only a plain file is replaced, and not one the user made read-only or
  // may not write (root may write anything, so the mode is asked too).
  if (exists && (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 ||
                 ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0))
    return nullptr;
  fs::path temp;
  int fd = CreateTempBeside(target, temp);
  if (fd >= 0) {
    if (exists) ::fchmod(fd, st.st_mode & 0777);
  } else if (exists) {
    // A folder the user cannot write, holding a file they can: rewrite it in place.
    temp.clear();
    fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) return nullptr;
  if (auto type = FindFileType(fileType)) {
    // Best effort: where the file system keeps extended attributes.
    ::fsetxattr(fd, "user.mac.type", type->MacType.data(), type->MacType.size(), 0);
    ::fsetxattr(fd, "user.mac.creator", type->MacCreator.data(), type->MacCreator.size(), 0);
  }
  return New<BinaryStream>(fd, target, temp);
}

void FolderItem::RemoveUnfinishedSaves() const {
  const fs::path target = ResolveLinks(path_);
  if (!target.has_filename()) return;
  const std::string base = target.filename().string();
  std::error_code ec;
  for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (!IsTempNameOf(p.filename().string(), base)) continue;
    // Only a plain file of the user's own: never a link, nor what it points at.
    struct stat st {};
    if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
      ::unlink(p.c_str());
  }
}

// ---------------------------------------------------------------- BinaryStream

BinaryStream::BinaryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

BinaryStream::BinaryStream(int fd, fs::path target, fs::path temp)
    : writing_(true), fd_(fd), target_(std::move(target)), temp_(std::move(temp)) {}

BinaryStream::~BinaryStream() { Close(); }

int BinaryStream::ReadShort() {
  if (writing_ || pos_ + 2 > bytes_.size()) {
    pos_ = bytes_.size();
    return 0;
  }
  const auto v = static_cast<int16_t>((bytes_[pos_] << 8) | bytes_[pos_ + 1]);
  pos_ += 2;
  return v;
}

std::string BinaryStream::ReadPString() {
  if (writing_ || pos_ >= bytes_.size()) return {};
  size_t n = bytes_[pos_++];
  n = std::min(n, bytes_.size() - pos_);
  std::string s(bytes_.begin() + static_cast<long>(pos_), bytes_.begin() + static_cast<long>(pos_ + n));
  pos_ += n;
  return s;
}

bool BinaryStream::ReadBoolean() {
  if (writing_ || pos_ >= bytes_.size()) return false;
  return bytes_[pos_++] != 0;
}

void BinaryStream::WriteShort(int value) {
  if (!writing_ || closed_) return;
  const auto v = static_cast<uint16_t>(value);
  bytes_.push_back(static_cast<uint8_t>(v >> 8));
  bytes_.push_back(static_cast<uint8_t>(v & 0xFF));
}

void BinaryStream::WritePString(const std::string& text) {
  if (!writing_ || closed_) return;
  const size_t n = std::min<size_t>(text.size(), 255);
  bytes_.push_back(static_cast<uint8_t>(n));
  bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<long>(n));
}

void BinaryStream::WriteBoolean(bool value) {
  if (!writing_ || closed_) return;
  bytes_.push_back(value ? 1 : 0);
}

bool BinaryStream::Close() {
  if (closed_) return true;
  closed_ = true;
  if (!writing_) return true;
  // On disk before the rename, so a crash leaves the old file or the new one.
  bool ok = WriteAll(fd_, bytes_);
  if (ok && temp_.empty()) ok = ::ftruncate(fd_, static_cast<off_t>(bytes_.size())) == 0;
  ok = ok && ::fsync(fd_) == 0;
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  if (!temp_.empty()) {
    ok = ok && ::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) ::unlink(temp_.c_str());
  }
  return ok;
}

// ---------------------------------------------------------------- file types

void RegisterFileType(const Ref<FileType>& type) {
  if (type) FileTypeRegistry().push_back(type);
}

void UnregisterFileType(const Ref<FileType>& type) {
  auto& v = FileTypeRegistry();
  v.erase(std::remove(v.begin(), v.end(), type), v.end());
}

Ref<FileType> FindFileType(const std::string& name) {
  for (const auto& t : FileTypeRegistry())
    if (t->Name == name) return t;
  return nullptr;
}

namespace SpecialFolder {
Ref<FolderItem> Applications() { return New<FolderItem>(fs::path("/usr/share/applications")); }
Ref<FolderItem> System() { return New<FolderItem>(fs::path("/usr")); }
}  // namespace SpecialFolder

}  // namespace qb
