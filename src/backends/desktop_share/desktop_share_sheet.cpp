/*
 * Draws a modal share panel over the game, turns taps on it into saving, copying or opening the
 * shared picture and text, and reports one result when the panel closes. Share stores the request
 * and builds the list of offered targets; FilterInput then turns events into Use or Close, and
 * AppendOverlay draws the same state. Hit testing and drawing both get their rectangles from
 * Arrange, which recomputes them from the stored request, so no layout is cached between frames.
 * The helpers at the top find the pictures folder, wrap text and write files; saving goes through
 * SaveOnce, which remembers the path until the next Share. SetScreen has to supply a size before
 * taps can land on the buttons.
 */
#include "backends/desktop_share/desktop_share_sheet.h"

#include <SDL.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/application.h"
#include "platform/files.h"
#include "platform/log.h"
#include "vector/png.h"

namespace hueleaf {

namespace {

using overlay::Box;
using overlay::Label;

// The backdrop is partly transparent, so the game stays visible but dimmed behind the opaque
// panel.
constexpr Color kBackdrop{0.0f, 0.0f, 0.0f, 0.55f};
constexpr Color kPanel{0.98f, 0.97f, 0.95f, 1.0f};
constexpr Color kFrame{0.86f, 0.85f, 0.82f, 1.0f};
constexpr Color kInk{0.16f, 0.17f, 0.2f, 1.0f};
constexpr Color kSoftInk{0.38f, 0.4f, 0.44f, 1.0f};
constexpr Color kTarget{0.25f, 0.55f, 0.85f, 1.0f};
constexpr Color kClose{0.87f, 0.87f, 0.86f, 1.0f};

// The button text the player reads. The result handler gets the separate names of
// DesktopShareTargetName, so wording can change here without affecting it.
const char* TargetLabel(DesktopShareTarget target) {
    switch (target) {
        case DesktopShareTarget::SavePicture:
            return "Сохранить картинку";
        case DesktopShareTarget::CopyText:
            return "Скопировать текст";
        case DesktopShareTarget::OpenPicture:
            return "Открыть картинку";
    }
    return "";
}

// Splits at line feeds and drops one carriage return before each, so both "\n" and "\r\n" texts
// work. Blank lines are kept as empty strings: "a\n\nb" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The comparison includes the end of the text, so "a\n" gives "a" and a last empty line, and
    // an empty text gives one empty line. Share checks for an empty text itself to get no lines at
    // all.
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Breaks `line` at spaces into pieces of at most `width` code points; a longer word is cut.
void Wrap(const std::string& line, size_t width, std::vector<std::string>& out) {
    // Holds the line being filled. It is pushed once more after the loop even when empty, so a
    // blank input line still takes one row in the panel.
    std::string current;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        std::string word = line.substr(start, end - start);
        // A word longer than a line (a link) is cut into lines of its own, at letter boundaries;
        // its last piece begins the next line.
        if (overlay::CodePoints(word) > width) {
            // The unfinished line goes out first, otherwise the pieces of the long word would
            // appear before the words that precede it. With width 8, a 20-letter word then gives
            // pieces of 8 and 8, and the last 4 letters stay in `current` for the following words
            // to join.
            if (!current.empty()) out.push_back(current);
            while (overlay::CodePoints(word) > width) {
                size_t cut = 0;
                // Counts letters while `cut` counts bytes: each step takes a lead byte and then
                // its UTF-8 continuation bytes (10xxxxxx). Eight Cyrillic letters thus move `cut`
                // by 16 bytes, and no letter is split. `width` must be above zero, or `cut` stays
                // 0 and the outer loop never ends; Arrange passes at least 8.
                for (size_t letters = 0; cut < word.size() && letters < width; ++letters) {
                    ++cut;
                    while (cut < word.size() && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) ++cut;
                }
                out.push_back(word.substr(0, cut));
                word = word.substr(cut);
            }
            current = word;
            start = end + 1;
            continue;
        }
        // The extra 1 is the space that would join the word to the line. A word that makes the
        // line exactly `width` long still fits.
        if (!current.empty() && overlay::CodePoints(current) + 1 + overlay::CodePoints(word) > width) {
            out.push_back(current);
            current = word;
        } else {
            // Spaces at the start of a line vanish, because an empty word leaves `current` empty;
            // repeated spaces between words are kept.
            current = current.empty() ? word : current + " " + word;
        }
        start = end + 1;
    }
    out.push_back(current);
}

// An empty HOME counts as unset, since it would turn "/Pictures" into a folder at the root. The
// last resort is a relative path, which Use makes absolute before building a URL from it.
std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    Log::Warning("Share: no home folder is known; pictures go to the working folder");
    return ".";
}

// The value of an XDG_PICTURES_DIR line of user-dirs.dirs: "$HOME/yyy" or "/yyy", quoted, with
// backslash escapes. None for a line that sets something else or is not in that form.
std::optional<std::string> PicturesDirValue(const std::string& line, const std::string& home) {
    // Leading blanks are allowed. A line commented out with '#' fails the key comparison that
    // follows.
    size_t i = line.find_first_not_of(" \t");
    static const std::string kKey = "XDG_PICTURES_DIR";
    if (i == std::string::npos || line.compare(i, kKey.size(), kKey) != 0) return std::nullopt;
    i = line.find_first_not_of(" \t", i + kKey.size());
    // Only blanks may stand between the key and '=', so a longer key that merely begins with the
    // same letters is refused.
    if (i == std::string::npos || line[i] != '=') return std::nullopt;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line[i] != '"') return std::nullopt;
    ++i;
    std::string value;
    // $HOME must end at a slash, the closing quote or the end of the line, so "$HOMEWORK/x" is not
    // read as the home folder with "WORK/x" after it.
    if (line.compare(i, 5, "$HOME") == 0 &&
        (i + 5 >= line.size() || line[i + 5] == '/' || line[i + 5] == '"')) {
        value = home;
        // Leaves `i` on the character after $HOME, so the loop below appends the rest: with home
        // "/home/u", "$HOME/Pics/" becomes "/home/u/Pics/" and then loses its last slash.
        i += 5;
    } else if (i >= line.size() || line[i] != '/') {
        // Any other relative value is refused, because there is no folder it could be relative to.
        return std::nullopt;
    }
    for (; i < line.size() && line[i] != '"'; ++i) {
        // Skips the backslash and takes the next character as it is, so an escaped quote becomes
        // part of the value instead of ending it.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        value += line[i];
    }
    if (i >= line.size()) return std::nullopt;  // no closing quote
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    // The trimming above stops at one character, so a value of "/" stays the root folder and does
    // not become empty.
    return value;
}

std::string TimeStamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    // localtime_r fills this local structure, so the result does not depend on the static buffer
    // that localtime shares between callers.
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// write may take only part of the bytes, so the loop continues from `done` until all are accepted.
// On false, errno tells the reason, and a part of the data may already be in the file.
bool WriteWhole(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal that interrupts the call before any byte is written is no failure; the same
        // piece is tried again.
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too, since retrying a write that makes no progress could loop
        // forever.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

const char* DesktopShareTargetName(DesktopShareTarget target) {
    switch (target) {
        case DesktopShareTarget::SavePicture:
            return "pictures";
        case DesktopShareTarget::CopyText:
            return "clipboard";
        case DesktopShareTarget::OpenPicture:
            return "viewer";
    }
    return "";
}

// A missing or unreadable user-dirs.dirs is no error: the loop reads no line and the default under
// `home` is used.
std::string FindPicturesFolder(const std::string& home, const std::string& configHome) {
    const std::string file = configHome + "/user-dirs.dirs";
    std::ifstream in(file);
    std::optional<std::string> found;
    for (std::string line; std::getline(in, line);) {
        // A later line wins, as in the tools that read the file.
        if (std::optional<std::string> value = PicturesDirValue(line, home)) found = std::move(value);
    }
    return found ? *found : home + "/Pictures";
}

std::string FindPicturesFolder() {
    const std::string home = HomeFolder();
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // The test for '/' also refuses an empty variable. With HOME "/home/u" and XDG_CONFIG_HOME set
    // to "cfg", the file read is /home/u/.config/user-dirs.dirs.
    const std::string configHome = config && config[0] == '/' ? std::string(config) : home + "/.config";
    return FindPicturesFolder(home, configHome);
}

std::string SaveNewPicture(const std::string& folder, std::span<const uint8_t> png,
                           std::chrono::system_clock::time_point when) {
    if (!Files::MakeFolders(folder)) {
        Log::Error("Share: the pictures folder " + folder + " cannot be made; the picture was not saved");
        return "";
    }
    // Written aside first, so that the picture appears whole under its name or not at all.
    std::string temporary;
    // O_EXCL refuses a name that exists, so a leftover temporary file is never overwritten; the
    // next attempt number is tried instead. The file lies in the target folder because a hard link
    // cannot cross file systems.
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary =
            folder + "/.Hueleaf-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a taken name is worth another attempt. Other errors, such as a missing permission,
        // end the loop with errno intact for the message below.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        Log::Error("Share: cannot write into " + folder + ": " + std::strerror(errno));
        return "";
    }
    // The data is flushed to the disk before the picture gets its final name, so that the name
    // does not come to stand for a file whose contents were not yet stored.
    const bool written = WriteWhole(fd, png) && ::fsync(fd) == 0;
    // Kept here because close and unlink may change errno before the message is built.
    const int writeError = errno;
    ::close(fd);
    if (!written) {
        Log::Error("Share: cannot write into " + folder + ": " + std::strerror(writeError));
        ::unlink(temporary.c_str());
        return "";
    }
    const std::string stem = folder + "/Hueleaf-" + TimeStamp(when);
    std::string saved;
    // The first name has no number. If the plain name and "-2" are both taken, link fails twice
    // with EEXIST and the third pass saves as "-3".
    for (int n = 1; n <= 1000 && saved.empty(); ++n) {
        const std::string path = stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".png";
        // A hard link never replaces an existing file: EEXIST tells that the name is taken.
        if (::link(temporary.c_str(), path.c_str()) == 0) {
            // Both names now lead to the same file. The unlink after the loop removes only the
            // temporary one, and the picture stays.
            saved = path;
            break;
        }
        if (errno == EEXIST) continue;
        if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP || errno == EMLINK) {
            // A file system without hard links: take the name only while it is free.
            struct stat existing {};
            if (::lstat(path.c_str(), &existing) == 0) continue;
            // Returns at once because rename has moved the temporary file, so nothing is left to
            // unlink.
            if (::rename(temporary.c_str(), path.c_str()) == 0) return path;
        }
        Log::Error("Share: cannot save " + path + ": " + std::strerror(errno));
        break;
    }
    ::unlink(temporary.c_str());
    if (saved.empty()) Log::Error("Share: no free name for the picture in " + folder);
    return saved;
}

std::string FileUrl(const std::string& path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : path) {
        // Bytes of non-Latin letters can be negative as plain char, which isalnum does not accept
        // and which would give wrong indexes into kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += c;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 15];
        }
    }
    return url;
}

// ---------------------------------------------------------------------------------------------

struct DesktopShareSheet::Layout {
    Rect panel;
    Rect title;
    Rect picture;  // empty without a picture
    // One rectangle for each entry of lineTexts, under the same index; AppendOverlay walks both
    // together.
    std::vector<Rect> lines;
    std::vector<std::string> lineTexts;
    float textSize = 0.0f;
    Rect status;
    std::vector<Rect> targets;  // as targets_
    Rect close;
    float titleSize = 0.0f;
    float buttonTextSize = 0.0f;
};

DesktopShareSheet::DesktopShareSheet(DesktopShareSettings settings, MainThreadPoster postToMain)
    : settings_(std::move(settings)), postToMain_(std::move(postToMain)) {}

bool DesktopShareSheet::IsAppInstalled(const std::string&) const {
    return false;
}

// Starts a new showing by resetting what the previous one left behind. The request is stored as a
// copy, because it is needed until the sheet closes, long after this call returns.
void DesktopShareSheet::Share(const ShareRequest& request, ResultHandler onResult) {
    // The showing sheet keeps its own request and handler; only the new request is answered here.
    if (open_) {
        Log::Warning("Share: the share sheet is already showing; this share ends as NotShared");
        if (!onResult) return;
        if (postToMain_)
            postToMain_([onResult = std::move(onResult)] { onResult(ShareResult::NotShared, ""); });
        else
            onResult(ShareResult::NotShared, "");
        return;
    }
    request_ = request;
    onResult_ = std::move(onResult);
    used_ = false;
    // Gives this showing a number of its own, which the callback of OpenPicture compares before it
    // touches the status line.
    ++showings_;
    savedPath_.clear();
    status_.clear();
    taps_.Reset();
    thumbnail_.reset();
    targets_.clear();
    if (!request_.imagePng.empty()) {
        // Decoding serves the thumbnail and also decides whether picture targets are offered.
        // SaveOnce later writes the original PNG bytes, not the decoded texture.
        if (std::optional<Texture> image = TryDecodePng(request_.imagePng.data(), request_.imagePng.size())) {
            auto texture = std::make_shared<Texture>(std::move(*image));
            thumbnail_ = Sprite::FromTexture(texture, {0.5f, 0.5f}, 1.0f, "SharedPicture");
            targets_.push_back(DesktopShareTarget::SavePicture);
        } else {
            Log::Warning("Share: the attached " + request_.imageName +
                         " is not a readable PNG; only the text can be shared");
        }
    }
    if (!request_.text.empty()) targets_.push_back(DesktopShareTarget::CopyText);
    // Added after the text so that the buttons keep their order: save, copy, open. Without a text,
    // the two picture targets are neighbours.
    if (thumbnail_) targets_.push_back(DesktopShareTarget::OpenPicture);
    textLines_ = request_.text.empty() ? std::vector<std::string>{} : SplitLines(request_.text);
    open_ = true;
    Log::Info("Share: the share sheet shows " + std::to_string(targets_.size()) + " targets");
}

// The dpi is ignored, because Arrange sizes nearly everything as a share of the screen's shorter
// side.
void DesktopShareSheet::SetScreen(int widthPx, int heightPx, float) {
    screenWidth_ = widthPx;
    screenHeight_ = heightPx;
}

// Works in two passes: it first wraps the text and adds up the full height, then finds one
// vertical scale and places the rows from the top down. The result depends only on the given size
// and on the thumbnail, text lines and targets set by Share.
DesktopShareSheet::Layout DesktopShareSheet::Arrange(float width, float height) const {
    Layout l;
    // At least 1, so that sizes used as divisors below stay above zero even before SetScreen has
    // run.
    const float unit = std::max(1.0f, std::min(width, height));
    const float margin = unit * 0.04f;
    // The panel is never wider than the shorter side. On 1920x1080 the unit is 1080, the margin
    // 43.2 and the panel 1080 wide, which leaves 972 for the contents.
    const float panelWidth = std::max(1.0f, std::min(width - 2.0f * margin, unit));
    const float pad = unit * 0.05f;
    const float inner = std::max(1.0f, panelWidth - 2.0f * pad);

    // The text, wrapped at spaces to the panel's width; a word too long for it (the link) makes
    // the letters smaller until it fits.
    const float glyph = 0.56f;  // a letter's width by its size, about
    float textSize = unit * 0.034f;
    // On 1920x1080 the letters are 36.72 high and about 20.6 wide, so 47 fit on a line. The
    // minimum of 8 keeps Wrap's width above zero.
    size_t perLine = std::max<size_t>(8, static_cast<size_t>(inner / (textSize * glyph)));
    size_t longestWord = 0;
    for (const std::string& line : textLines_) {
        size_t start = 0;
        while (start <= line.size()) {
            size_t end = line.find(' ', start);
            if (end == std::string::npos) end = line.size();
            longestWord = std::max(longestWord, overlay::CodePoints(line.substr(start, end - start)));
            start = end + 1;
        }
    }
    if (longestWord > perLine) {
        // Never below a legible size: a link still too long for a line then breaks across lines.
        constexpr float kSmallestTextPx = 13.0f;
        // Chooses the size at which the longest word just fills a line, but not below the two
        // limits. On 1920x1080 a 60-letter word brings 36.72 down to about 28.9. A 100-letter link
        // stops at the limit of 19.44, where 89 letters fit, so Wrap cuts it into 89 and 11.
        textSize =
            std::max({unit * 0.018f, kSmallestTextPx, inner / (static_cast<float>(longestWord) * glyph)});
        perLine = std::max<size_t>(8, static_cast<size_t>(inner / (textSize * glyph)));
    }
    for (const std::string& line : textLines_) Wrap(line, perLine, l.lineTexts);

    // From the top of the panel down, at full size; the whole sheet is scaled down to fit a
    // short screen.
    const float titleHeight = unit * 0.08f;
    const float pictureSide = thumbnail_ ? unit * 0.32f : 0.0f;
    const float lineHeight = textSize * 1.35f;
    const float statusHeight = unit * 0.055f;
    const float button = unit * 0.1f;
    const float gap = unit * 0.022f;
    // This sum has to match the take calls below term by term; a row added in only one of the two
    // places would run out of the panel or leave a hole.
    const float contentHeight = pad + titleHeight + (thumbnail_ ? gap + pictureSide : 0.0f) + gap +
                                lineHeight * static_cast<float>(l.lineTexts.size()) + statusHeight +
                                static_cast<float>(targets_.size()) * (button + gap) + button + pad;
    const float room = std::max(1.0f, height - 2.0f * margin);
    // Shrinks only, never enlarges. On 1920x1080 a picture, three lines of text and three targets
    // need about 1299 pixels, but 993.6 are free, so k is about 0.765.
    const float k = contentHeight > room ? room / contentHeight : 1.0f;

    const float panelHeight = contentHeight * k;
    // The origin is at the bottom left, so the panel sits one margin above the bottom edge and
    // grows upwards.
    l.panel = {(width - panelWidth) * 0.5f, margin, panelWidth, panelHeight};
    float y = l.panel.yMax() - pad * k;
    const float x = l.panel.x + pad;
    // Moves `y` down by a scaled height and returns the row it passed, so the order of the calls
    // is the order on screen. Calls whose result is dropped only leave a gap.
    auto take = [&](float h) {
        y -= h * k;
        return Rect{x, y, inner, h * k};
    };
    l.title = take(titleHeight);
    l.titleSize = titleHeight * 0.62f * k;
    if (thumbnail_) {
        take(gap);
        const Rect row = take(pictureSide);
        // The row spans the panel's width; the picture takes a centred square with the row's
        // scaled height as its side.
        l.picture = {row.center().x - row.height * 0.5f, row.y, row.height, row.height};
    }
    take(gap);
    // The lines were wrapped for the unscaled size. Scaling only makes letters smaller, so they
    // still fit the width.
    l.textSize = textSize * k;
    for (size_t i = 0; i < l.lineTexts.size(); ++i) l.lines.push_back(take(lineHeight));
    // This row is reserved even while the status is empty, so the buttons do not move when a
    // message appears.
    l.status = take(statusHeight);
    for (size_t i = 0; i < targets_.size(); ++i) {
        l.targets.push_back(take(button));
        take(gap);
    }
    l.close = take(button);
    l.buttonTextSize = button * 0.4f * k;
    return l;
}

Rect DesktopShareSheet::TargetRect(DesktopShareTarget target) const {
    if (!open_) return {};
    const Layout l = Arrange(static_cast<float>(screenWidth_), static_cast<float>(screenHeight_));
    // Arrange adds one rectangle per entry of targets_ in the same order, so the index serves both
    // lists.
    for (size_t i = 0; i < targets_.size(); ++i)
        if (targets_[i] == target) return l.targets[i];
    return {};
}

Rect DesktopShareSheet::CloseRect() const {
    if (!open_) return {};
    return Arrange(static_cast<float>(screenWidth_), static_cast<float>(screenHeight_)).close;
}

std::string DesktopShareSheet::SaveOnce() {
    // Lets saving and then opening share one file. A failed save leaves savedPath_ empty, so the
    // next tap tries again.
    if (!savedPath_.empty()) return savedPath_;
    const std::string folder =
        settings_.picturesFolder.empty() ? FindPicturesFolder() : settings_.picturesFolder;
    const auto now = settings_.clock ? settings_.clock() : std::chrono::system_clock::now();
    savedPath_ = SaveNewPicture(folder, request_.imagePng, now);
    if (!savedPath_.empty()) Log::Info("Share: the picture was saved as " + savedPath_);
    return savedPath_;
}

bool DesktopShareSheet::Use(DesktopShareTarget target) {
    // Checks the offered list as well as the open state, so a direct call cannot save a picture
    // that Share could not decode.
    if (!open_ || std::find(targets_.begin(), targets_.end(), target) == targets_.end()) return false;
    bool worked = true;
    switch (target) {
        case DesktopShareTarget::SavePicture: {
            const std::string path = SaveOnce();
            worked = !path.empty();
            status_ = worked ? "Сохранено: " + std::filesystem::path(path).filename().string()
                             : "Не удалось сохранить картинку";
            break;
        }
        case DesktopShareTarget::CopyText:
            // SDL's clipboard works through the video subsystem, so a headless run has to skip the
            // call.
            if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
                Log::Info("Share: no video subsystem (headless); the text was not put on the clipboard");
            } else if (SDL_SetClipboardText(request_.text.c_str()) != 0) {
                Log::Warning(std::string("Share: the clipboard did not take the text: ") + SDL_GetError());
            } else {
                Log::Info("Share: the text is on the clipboard");
            }
            status_ = "Текст скопирован";
            break;
        case DesktopShareTarget::OpenPicture: {
            const std::string path = SaveOnce();
            worked = !path.empty();
            if (!worked) {
                status_ = "Не удалось сохранить картинку";
                break;
            }
            // The desktop's opener answers later: the line says what it did once it has.
            const std::string name = std::filesystem::path(path).filename().string();
            status_ = "Открывается: " + name;
            const std::weak_ptr<int> alive = alive_;
            const uint64_t showing = showings_;
            // The file is saved first, since the viewer opens it by its path. The path is made
            // absolute because FileUrl needs a leading slash and the folder may be relative.
            Application::OpenURL(FileUrl(std::filesystem::absolute(path).string()),
                                 [this, alive, showing, name](bool opened) {
                                     // The order of the tests matters: `alive` is checked before
                                     // any member is read, because the sheet may be gone by then.
                                     // An answer for showing 1 that comes during showing 2 is
                                     // dropped by the number.
                                     if (alive.expired() || showing != showings_) return;
                                     status_ = opened ? "Открыто: " + name : "Не удалось открыть картинку";
                                 });
            break;
        }
    }
    // A later failure does not take back an earlier success: after a working copy and a failed
    // save, the share still ends as Shared with "clipboard". For OpenPicture, the saved file is
    // enough to count, whatever the opener answers.
    if (worked) {
        used_ = true;
        lastUsed_ = target;
    }
    return worked;
}

void DesktopShareSheet::Close() {
    if (!open_) return;
    // Cleared before the handler runs, so a handler called directly from here can start a new
    // share, and a second Close returns without sending another result.
    open_ = false;
    taps_.Reset();
    const ShareResult result = used_ ? ShareResult::Shared : ShareResult::NotShared;
    const std::string target = used_ ? DesktopShareTargetName(lastUsed_) : "";
    Log::Info(std::string("Share: the share sheet closed, ") + ShareResultName(result));
    // Moved into a local first, because a handler that calls Share would replace onResult_ while
    // it is still running. The member is then cleared explicitly, since a moved-from std::function
    // has no specified content.
    ResultHandler handler = std::move(onResult_);
    onResult_ = nullptr;
    thumbnail_.reset();
    if (!handler) return;
    // The posted function owns the handler, the result and the name, so it does not need the sheet
    // to exist when it runs.
    if (postToMain_)
        postToMain_([handler = std::move(handler), result, target] { handler(result, target); });
    else
        handler(result, target);
}

void DesktopShareSheet::FilterInput(std::vector<InputEvent>& events) {
    if (!open_) return;
    overlay::TakeInput(events, [&](const InputEvent& e) {
        if (!open_) return;  // closed by an earlier event of this frame: the rest is dropped too
        if (e.type == InputEvent::Type::KeyDown && (e.key == Key::Escape || e.key == Key::Back)) {
            Close();
            return;
        }
        const Layout l = Arrange(static_cast<float>(screenWidth_), static_cast<float>(screenHeight_));
        std::vector<Rect> buttons = l.targets;
        // The close button goes last, so its index equals the number of targets: with three
        // targets, 0 to 2 use one and 3 closes.
        buttons.push_back(l.close);
        const int tapped = taps_.Feed(e, buttons);
        // A negative answer means that this event completed no tap on a button.
        if (tapped < 0) return;
        if (static_cast<size_t>(tapped) < targets_.size())
            Use(targets_[static_cast<size_t>(tapped)]);
        else
            Close();
    });
}

void DesktopShareSheet::AppendOverlay(RenderList& list) const {
    if (!open_) return;
    // The frame's own size comes first, with the SetScreen size as the fallback. Taps are measured
    // with the SetScreen size, so the buttons respond where they are drawn as long as the two
    // agree.
    const float w = static_cast<float>(list.width > 0 ? list.width : screenWidth_);
    const float h = static_cast<float>(list.height > 0 ? list.height : screenHeight_);
    const Layout l = Arrange(w, h);
    // Items are added from back to front: backdrop, panel, then the contents, each button's box
    // before its label.
    list.ui.push_back(Box({0, 0, w, h}, kBackdrop));
    list.ui.push_back(Box(l.panel, kPanel));
    list.ui.push_back(Label(l.title, "Поделиться", l.titleSize, kInk, true));
    if (thumbnail_) {
        // The frame is a larger box behind the picture, at least 2 pixels wide on each side so
        // that it does not vanish on small screens.
        const float border = std::max(2.0f, l.picture.width * 0.02f);
        list.ui.push_back(Box({l.picture.x - border, l.picture.y - border, l.picture.width + 2 * border,
                               l.picture.height + 2 * border},
                              kFrame));
        list.ui.push_back(Box(l.picture, Color::White()));
        list.ui.push_back(overlay::Picture(l.picture, thumbnail_));
    }
    for (size_t i = 0; i < l.lines.size(); ++i)
        list.ui.push_back(Label(l.lines[i], l.lineTexts[i], l.textSize, kSoftInk));
    if (!status_.empty()) list.ui.push_back(Label(l.status, status_, l.textSize, kInk, true));
    for (size_t i = 0; i < targets_.size(); ++i) {
        list.ui.push_back(Box(l.targets[i], kTarget));
        list.ui.push_back(
            Label(l.targets[i], TargetLabel(targets_[i]), l.buttonTextSize, Color::White(), true));
    }
    list.ui.push_back(Box(l.close, kClose));
    list.ui.push_back(Label(l.close, "Закрыть", l.buttonTextSize, kInk, true));
}

}  // namespace hueleaf
