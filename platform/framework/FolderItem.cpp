#include "platform/framework/FolderItem.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <fstream>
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

std::vector<Ref<FileType>>& FileTypeRegistry() {
  static std::vector<Ref<FileType>> types;
  return types;
}

}  // namespace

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

std::string FolderItem::DisplayName() const { return Name(); }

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

bool FolderItem::Launch(bool activate) const { return Runtime::host().Launch(path_.string(), activate); }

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
  std::error_code ec;
  if (fs::is_directory(path_, ec)) return nullptr;
  fs::path temp = path_;
  temp += ".new-" + std::to_string(::getpid());
  {
    std::ofstream probe(temp, std::ios::binary | std::ios::trunc);
    if (!probe) return nullptr;
  }
  if (auto type = FindFileType(fileType)) {
    // Best effort: where the file system keeps extended attributes.
    ::setxattr(temp.c_str(), "user.mac.type", type->MacType.data(), type->MacType.size(), 0);
    ::setxattr(temp.c_str(), "user.mac.creator", type->MacCreator.data(), type->MacCreator.size(), 0);
  }
  return New<BinaryStream>(path_, temp);
}

// ---------------------------------------------------------------- BinaryStream

BinaryStream::BinaryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

BinaryStream::BinaryStream(fs::path target, fs::path temp)
    : writing_(true), target_(std::move(target)), temp_(std::move(temp)) {}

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
  // Written beside the file and renamed over it, so a failed write never
  // leaves a half file in its place.
  bool ok = false;
  {
    std::ofstream out(temp_, std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
      out.flush();
      ok = static_cast<bool>(out);
    }
  }
  std::error_code ec;
  if (ok) {
    fs::rename(temp_, target_, ec);
    ok = !ec;
  }
  if (!ok) fs::remove(temp_, ec);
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
