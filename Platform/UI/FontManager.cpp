#include "Platform/UI/FontManager.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::ui {

namespace {

constexpr std::string_view kArial = "Arial";

// Reads the PostScript name of the first face in `bytes`, or says why it cannot.
std::optional<std::string> postScriptNameOf(std::span<const std::uint8_t> bytes, std::string& error) {
  if (bytes.empty()) {
    error = "no font data";
    return std::nullopt;
  }
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    error = "FreeType could not start";
    return std::nullopt;
  }
  FT_Face face = nullptr;
  std::optional<std::string> name;
  if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0) {
    error = "not a font file";
  } else {
    const char* psName = FT_Get_Postscript_Name(face);
    if (psName == nullptr || *psName == '\0') {
      error = "the font has no PostScript name";
    } else {
      name = psName;
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return name;
}

// An anonymous in-memory file holding `bytes`; -1 on failure.
int memoryFile(std::span<const std::uint8_t> bytes) {
  int fd = memfd_create("otv-font", MFD_CLOEXEC);
  if (fd < 0) return -1;
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return -1;
    }
    written += static_cast<std::size_t>(n);
  }
  return fd;
}

int slantOf(int fcSlant) {
  if (fcSlant >= FC_SLANT_OBLIQUE) return 2;
  if (fcSlant >= FC_SLANT_ITALIC) return 1;
  return 0;
}

}  // namespace

FontManager& FontManager::shared() {
  static FontManager* manager = new FontManager();  // lives as long as Fontconfig uses its files
  return *manager;
}

FontRegistration FontManager::registerFont(std::span<const std::uint8_t> bytes) {
  FontRegistration result;
  auto name = postScriptNameOf(bytes, result.error);
  if (!name) return result;
  if (registered_.contains(*name)) {
    result.error = "a font named " + *name + " is already registered";
    return result;
  }
  const int fd = memoryFile(bytes);
  if (fd < 0) {
    result.error = std::string("cannot hold the font data: ") + std::strerror(errno);
    return result;
  }
  // Fontconfig and the text stack read faces by path; the in-memory file is reachable through
  // /proc for as long as this process keeps it open.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (!FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(path.c_str()))) {
    close(fd);
    result.error = "Fontconfig refused the font";
    return result;
  }
  fontFiles_.push_back(fd);
  registered_.insert(*name);
  facesLoaded_ = false;
  ++generation_;
  result.postScriptName = std::move(name);
  return result;
}

bool FontManager::isRegistered(std::string_view postScriptName) const {
  return registered_.find(postScriptName) != registered_.end();
}

void FontManager::loadFaces() {
  faces_.clear();
  FcPattern* any = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
  FcFontSet* set = FcFontList(FcConfigGetCurrent(), any, objects);
  for (int i = 0; set != nullptr && i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcChar8* psName = nullptr;
    FcChar8* family = nullptr;
    if (FcPatternGetString(font, FC_POSTSCRIPT_NAME, 0, &psName) != FcResultMatch ||
        FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch) {
      continue;
    }
    FontFace face;
    face.family = reinterpret_cast<const char*>(family);
    int value = 0;
    if (FcPatternGetInteger(font, FC_WEIGHT, 0, &value) == FcResultMatch) face.weight = FcWeightToOpenType(value);
    if (FcPatternGetInteger(font, FC_SLANT, 0, &value) == FcResultMatch) face.slant = slantOf(value);
    if (FcPatternGetInteger(font, FC_WIDTH, 0, &value) == FcResultMatch) face.stretch = value;
    faces_.emplace(reinterpret_cast<const char*>(psName), std::move(face));
  }
  if (set != nullptr) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(any);
  facesLoaded_ = true;
}

std::optional<FontFace> FontManager::face(std::string_view postScriptName) {
  if (!facesLoaded_) loadFaces();
  if (auto it = faces_.find(postScriptName); it != faces_.end()) return it->second;
  if (postScriptName == kArial) return FontFace{std::string(kArial)};
  return std::nullopt;
}

std::optional<Font> FontManager::font(std::string_view postScriptName, double pointSize) {
  if (!face(postScriptName)) return std::nullopt;
  return Font(std::string(postScriptName), pointSize);
}

}  // namespace platform::ui
