/*
 * Connects kit-style objects to the installed Runtime host. A status item keeps its image,
 * alternate image and highlight and pushes them to the host item once CreateMenu has made one. It
 * also sends the item's clicks back through weak references, so clicks after the object is gone do
 * nothing. AppleScriptMBS compiles by matching the source exactly against three script forms (key
 * code, Finder reveal, activating Grab) and runs the parsed command through the host.
 */
#include "platform/kit/EventsMBS.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "platform/framework/Application.h"
#include "platform/framework/Picture.h"
#include "platform/framework/PictureData.h"
#include "platform/framework/Window.h"
#include "platform/host/Host.h"

namespace qb {

// ---------------------------------------------------------------- Carbon listener

void CarbonWindowsEventsMBS::Listen(Window& w) { w.SetListener(shared_from_this()); }

// ---------------------------------------------------------------- status item

namespace {

// The item's picture joined with its mask: white hides, black shows.
QImage Compose(const Ref<NSImageMBS>& image) {
  // With no image or no picture the result is a null QImage.
  if (!image || !image->Pic) return {};
  return JoinedImage(*image->Pic, image->Mask.get());
}

}  // namespace

NSStatusItemMBS::NSStatusItemMBS() = default;
NSStatusItemMBS::~NSStatusItemMBS() = default;

bool NSStatusItemMBS::CreateMenu(double /*length*/) {
  // The handlers hold only weak references, so the host does not keep this object alive.
  std::weak_ptr<NSStatusItemMBS> weak = weak_from_this();
  StatusItemHandlers h;
  h.action = [weak] {
    if (auto self = weak.lock()) self->Event_Action();
  };
  h.doubleAction = [weak] {
    if (auto self = weak.lock()) self->Event_DoubleAction();
  };
  item_ = Runtime::host().CreateStatusItem(std::move(h));
  if (item_) {
    // Settings made before CreateMenu are applied here, once the host item exists.
    if (image) item_->SetImage(Compose(image));
    if (alternateImage) item_->SetAlternateImage(Compose(alternateImage));
    item_->SetHighlightMode(highlight_);
  }
  // False when the host has no status area and returned no item.
  return static_cast<bool>(item_);
}

void NSStatusItemMBS::SetImage(const Ref<NSImageMBS>& img) {
  // The image is kept even without a host item, for a later CreateMenu.
  image = img;
  if (item_) item_->SetImage(Compose(img));
}

void NSStatusItemMBS::SetAlternateImage(const Ref<NSImageMBS>& img) {
  alternateImage = img;
  if (item_) item_->SetAlternateImage(Compose(img));
}

void NSStatusItemMBS::SetHighlightMode(bool on) {
  highlight_ = on;
  if (item_) item_->SetHighlightMode(on);
}

// ---------------------------------------------------------------- scripts

namespace {

// A small reader over the script text; every form is matched exactly.
class Reader {
 public:
  explicit Reader(const std::string& s) : s_(s) {}
  bool Lit(const std::string& lit) {
    // The position advances only on a full match, so a failed Lit leaves the reader where it was.
    if (s_.compare(pos_, lit.size(), lit) != 0) return false;
    pos_ += lit.size();
    return true;
  }
  bool Int(int& out) {
    size_t start = pos_;
    long v = 0;
    // At most four unsigned digits are read: "12345" yields 1234 and leaves "5", which then fails
    // the next literal or AtEnd.
    while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])) && pos_ - start < 4)
      v = v * 10 + (s_[pos_++] - '0');
    out = static_cast<int>(v);
    return pos_ > start;
  }
  // An AppleScript string literal: \" and \\ are the only escapes; a line
  // break inside the quotes belongs to the string.
  bool Quoted(std::string& out) {
    if (!Lit("\"")) return false;
    out.clear();
    while (pos_ < s_.size()) {
      char c = s_[pos_++];
      if (c == '"') return true;
      if (c == '\\') {
        if (pos_ >= s_.size()) return false;
        char e = s_[pos_++];
        // Any other escape, such as \n, fails the whole string, as does a missing closing quote.
        if (e != '"' && e != '\\') return false;
        out += e;
      } else {
        out += c;
      }
    }
    return false;
  }
  bool AtEnd() const { return pos_ == s_.size(); }

 private:
  // Only a reference is kept, so the source must outlive the reader, as it does in ParseScript.
  const std::string& s_;
  size_t pos_ = 0;
};

bool ParseKeyCode(Reader& r, ScriptCommand& cmd) {
  // The accepted forms are "… key code 53" alone or followed by " using {command down, option
  // down}".
  if (!r.Lit("tell application \"System Events\" to key code ") || !r.Int(cmd.keyCode)) return false;
  cmd.kind = ScriptCommand::Kind::KeyCode;
  if (r.AtEnd()) return true;
  if (!r.Lit(" using {")) return false;
  for (bool first = true;; first = false) {
    // The items are joined by ", ", and the list ends at the first item with none after it. An
    // empty "{}" fails, because the first item must match.
    if (!first && !r.Lit(", ")) break;
    struct Mod {
      const char* name;
      bool* flag;
    } mods[] = {{"command", &cmd.command}, {"shift", &cmd.shift}, {"option", &cmd.option},
                {"control", &cmd.control}};
    bool matched = false;
    for (auto& m : mods) {
      // Each of the four names is tried with " down" (sets the flag) and " up" (clears it). The
      // first match ends the search for that item.
      if (r.Lit(std::string(m.name) + " down")) {
        *m.flag = true;
        matched = true;
      } else if (r.Lit(std::string(m.name) + " up")) {
        *m.flag = false;
        matched = true;
      }
      if (matched) break;
    }
    if (!matched) return false;
  }
  return r.Lit("}") && r.AtEnd();
}

bool ParseReveal(Reader& r, ScriptCommand& cmd) {
  // The lines are separated by carriage returns, and the closing "end tell " keeps its trailing
  // space.
  if (!r.Lit("tell application \"Finder\"\ractivate \r")) return false;
  if (r.Lit("reveal application file ") || r.Lit("reveal document file ")) {
    cmd.folder = false;
  } else if (r.Lit("reveal folder ")) {
    cmd.folder = true;
  } else {
    return false;
  }
  // The specifier names the item first and its folders outward.
  std::vector<std::string> names;
  std::string name;
  if (!r.Quoted(name)) return false;
  names.push_back(name);
  while (r.Lit(" of folder ")) {
    if (!r.Quoted(name)) return false;
    names.push_back(name);
  }
  if (!r.Lit("\rend tell ") || !r.AtEnd()) return false;
  std::filesystem::path p("/");
  // The names are joined in reverse, from "/" inward: "x" of folder "Apps" of folder "Users" gives
  // /Users/Apps/x. Empty, "." and ".." names reject the script.
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (it->empty() || *it == "." || *it == "..") return false;
    // A '/' in a name stands for the ':' of the file's own name (the Finder's
    // way); it never separates names.
    std::string name = *it;
    std::replace(name.begin(), name.end(), '/', ':');
    p /= name;
  }
  cmd.kind = ScriptCommand::Kind::Reveal;
  cmd.path = p.string();
  return true;
}

// Only Grab is ever activated by a script.
bool ParseActivate(Reader& r, ScriptCommand& cmd) {
  if (!r.Lit("tell application \"Grab\" to activate") || !r.AtEnd()) return false;
  cmd.kind = ScriptCommand::Kind::ActivateApp;
  cmd.appName = "Grab";
  return true;
}

}  // namespace

std::unique_ptr<ScriptCommand> ParseScript(const std::string& source) {
  using Parser = bool (*)(Reader&, ScriptCommand&);
  // Each parser gets a fresh Reader and command, so a partial match by one leaves nothing behind
  // for the next. The result is nullptr when none matches.
  for (Parser parse : {ParseKeyCode, ParseReveal, ParseActivate}) {
    Reader r(source);
    auto cmd = std::make_unique<ScriptCommand>();
    if (parse(r, *cmd)) return cmd;
  }
  return nullptr;
}

AppleScriptMBS::AppleScriptMBS() = default;
AppleScriptMBS::~AppleScriptMBS() = default;

bool AppleScriptMBS::Compile(const std::string& source) {
  // The source is kept even when parsing fails. Lasterror is 0 only on success.
  source_ = source;
  command_ = ParseScript(source);
  Lasterror = command_ ? 0 : -2740;  // the classic "syntax error"
  return static_cast<bool>(command_);
}

void AppleScriptMBS::Execute() {
  // Nothing runs unless the last Compile succeeded. The host gets both the raw source and the
  // parsed command.
  if (!command_) return;
  Runtime::host().RunScript(source_, *command_);
}

}  // namespace qb
