/*
 * Produces frames together with the readings that count as correct, either drawn from a seed or
 * loaded from disk. A rendered symbol goes from typeOf and digitsFor through synth::makeSymbol and
 * synth::renderFrame to fromRender, which copies the pixels and derives the expected number.
 * Scenes and clutter start from blankFrame and leave the expected readings unset. Photos take two
 * steps: realPhotos pairs images with their label files, and loadPhoto decodes one of them. Each
 * generator seeds a random source from its own arguments, so the order of the draws inside it
 * determines the frame.
 */
#include "compare/FrameSets.h"

#include "compare/Gtin.h"

#include "stb_image.h"
#include "synth/ClutterRenderer.h"
#include "synth/FrameRenderer.h"
#include "synth/Random.h"
#include "synth/Symbol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace compare {

namespace fs = std::filesystem;

namespace {

constexpr int frameWidth = 640;
constexpr int frameHeight = 480;

// The index must not be negative, or the remainder would be a negative subscript. Index 5 leaves
// remainder 1 and gives UPC-A.
synth::SymbolType typeOf(int index) {
    constexpr synth::SymbolType types[] = {synth::SymbolType::EAN13, synth::SymbolType::UPCA,
                                           synth::SymbolType::EAN8, synth::SymbolType::UPCE};
    return types[index % 4];
}

// Digits without the check digit: UPC-E of number system 0 only, and no EAN-13 that is a UPC-A.
std::string digitsFor(synth::SymbolType type, synth::Random& random) {
    std::string s = synth::randomDigits(type, random);
    // The number system can still be overwritten here because the check digit is not part of the
    // string yet.
    if (type == synth::SymbolType::UPCE) s[0] = '0';
    // An EAN-13 number with a leading 0 is a UPC-A symbol.
    if (type == synth::SymbolType::EAN13 && s[0] == '0') s[0] = char('1' + random.below(9));
    return s;
}

// Clamps before rounding, because a value outside 0 to 255 would wrap in the conversion to a byte:
// 278 becomes 255 and -3 becomes 0.
uint8_t clampByte(double v) {
    return uint8_t(std::lround(std::clamp(v, 0.0, 255.0)));
}

// Sets the size and allocates the colour plane but leaves the grey plane alone, so a caller calls
// makeGray once the colours are filled in.
CompareFrame blankFrame(const std::string& name) {
    CompareFrame f;
    f.width = frameWidth;
    f.height = frameHeight;
    f.colour.resize(std::size_t(frameWidth) * frameHeight);
    f.name = name;
    return f;
}

// A file that cannot be opened gives an empty string, which realPhotos then handles like a label
// without digits.
std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The comparison is case-sensitive, so a name ending in .PNG is passed over.
bool isPhoto(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".png" || ext == ".jpg" || ext == ".gif" || ext == ".pgm";
}

// The forms that count as reading a photo labelled `text` in `folder`.
std::vector<std::string> expectedForms(const std::string& text, const std::string& folder) {
    // rfind with position 0 tests the start of the name only. Elsewhere an 8-digit label is
    // ambiguous, so gtinForms accepts it both as EAN-8 and as UPC-E.
    if (folder.rfind("upce", 0) == 0) return {gtin13(text, true)};
    return gtinForms(text);
}

// The grey plane by stb's own conversion, as a caller handing a file's grey
// pixels to each reader gets them.
bool loadGrey(const std::string& path, CompareFrame& f) {
    // Decodes the file a second time, now with one channel. The width and height of `f` must
    // already be set, since a decode of another size is refused to keep both planes the same
    // shape. The pixels are freed on either outcome.
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 1);
    if (pixels == nullptr) return false;
    const bool fits = unsigned(w) == f.width && unsigned(h) == f.height;
    if (fits) f.gray.assign(pixels, pixels + std::size_t(w) * h);
    stbi_image_free(pixels);
    return fits;
}

} // namespace

namespace {

// A rendered frame of `symbol` as the comparison reads it, named by its
// type, digits and `settings`.
CompareFrame fromRender(const synth::Frame& frame, const synth::Symbol& symbol, synth::SymbolType type,
                        const char* settings) {
    CompareFrame f;
    f.width = unsigned(frame.width);
    f.height = unsigned(frame.height);
    f.colour.resize(std::size_t(f.width) * f.height);
    // The renderer's pixels are interleaved, three bytes each, so pixel 2 is read from bytes 6, 7
    // and 8. This needs a frame rendered with settings.colour on.
    for (std::size_t i = 0; i < f.colour.size(); ++i)
        f.colour[i] = KiroRGB{frame.pixels[3 * i], frame.pixels[3 * i + 1], frame.pixels[3 * i + 2]};
    f.makeGray();
    // The UPC-E flag makes gtin13 expand the 8 digits. Without it they would be kept as an EAN-8
    // number, because both types have 8 digits.
    f.expected = {gtin13(symbol.digits, type == synth::SymbolType::UPCE)};
    f.name = std::string(synth::symbolTypeName(type)) + " " + symbol.digits + settings;
    return f;
}

// The random source of one blurred frame, drawn through the seed, then the
// set, then the index, so that no two of them share one.
synth::Random blurredRandom(uint64_t seed, std::size_t set, int index) {
    // A plain sum of the three values would collide, for instance set 1 with index 0 and set 0
    // with index 1. Taking next() between the additions keeps the steps apart.
    synth::Random bySeed(seed);
    synth::Random bySet(bySeed.next() + uint64_t(set));
    return synth::Random(bySet.next() + uint64_t(index));
}

synth::RenderSettings blurredSettings(const BlurredSet& set, synth::Random& random) {
    synth::RenderSettings settings;
    settings.colour = true;
    // Both branches make one draw, so the gradient and the offset come from the same positions of
    // the random sequence in either kind of set.
    if (set.small) {
        settings.width = 240;
        settings.height = 240;
        settings.moduleWidth = random.uniform(1.2, 2.0);
    } else {
        settings.span = random.uniform(0.45, 0.6);
    }
    settings.labelMargin = 12.0;
    settings.blur = set.blur;
    settings.defocus = set.defocus;
    settings.noise = 3.0;
    settings.gradientX = random.uniform(-0.15, 0.15);
    // Needs settings.height to be final: at height 240 the shift is at most 10 pixels either way.
    settings.offsetY = random.uniform(-1.0, 1.0) * settings.height / 24.0;
    return settings;
}

} // namespace

CompareFrame symbolFrame(int index, double blurLow, double blurHigh, uint64_t seed) {
    // The multiplier keeps the seeds apart while the index stays below it: seed 2 with index 5
    // starts from 2000011, and seed 3 starts from 3000009. Adding, removing or reordering a draw
    // below changes the frames made from the same arguments.
    synth::Random random(seed * 1000003 + uint64_t(index));
    const synth::SymbolType type = typeOf(index);
    const auto symbol = synth::makeSymbol(type, digitsFor(type, random));
    synth::RenderSettings settings;
    settings.colour = true;
    settings.span = random.uniform(0.5, 0.8);
    settings.blur = random.uniform(blurLow, blurHigh);
    settings.noise = random.uniform(1.0, 3.0);
    settings.gradientX = random.uniform(-0.15, 0.15);
    settings.offsetY = random.uniform(-20, 20);
    // The renderer gets a seed of its own from the same source. A symbol that could not be made
    // skips rendering, so both failures end in the default frame returned below.
    const auto frame = symbol ? synth::renderFrame(*symbol, settings, random.next()) : std::nullopt;
    if (!frame) return {};
    char settingsText[64];
    // The module width comes from the rendered frame, because only the span was chosen here.
    std::snprintf(settingsText, sizeof settingsText, " (blur %.2f, %.2f px a module)", settings.blur,
                  frame->moduleWidth);
    return fromRender(*frame, *symbol, type, settingsText);
}

CompareFrame turnedFrame(int index, uint64_t seed) {
    synth::Random random(seed * 104729 + uint64_t(index));
    const synth::SymbolType type = typeOf(index);
    const auto symbol = synth::makeSymbol(type, digitsFor(type, random));
    synth::RenderSettings settings;
    settings.width = 1920;
    settings.height = 1080;
    settings.colour = true;
    // Sets the module width directly instead of a span, so the width of the symbol follows from
    // its type rather than from the frame.
    settings.moduleWidth = random.uniform(1.5, 4.0);
    settings.rotation = random.uniform(0.0, 360.0);
    settings.offsetX = random.uniform(-500.0, 500.0);
    settings.offsetY = random.uniform(-250.0, 250.0);
    // A sixth of 1080 gives bars 180 pixels high.
    settings.barHeight = 1.0 / 6.0;
    settings.blur = random.uniform(0.0, 0.3);
    settings.noise = random.uniform(1.0, 3.0);
    settings.gradientX = random.uniform(-0.15, 0.15);
    const auto frame = symbol ? synth::renderFrame(*symbol, settings, random.next()) : std::nullopt;
    if (!frame) return {};
    char settingsText[80];
    std::snprintf(settingsText, sizeof settingsText, " (turned %.0f degrees, %.2f px a module)", settings.rotation,
                  frame->moduleWidth);
    return fromRender(*frame, *symbol, type, settingsText);
}

const std::vector<BlurredSet>& blurredSets() {
    // The position in this list is the `set` argument of blurredFrame and also feeds its random
    // source. Reordering the entries therefore changes the frames of the moved sets; appending
    // leaves the existing ones as they are.
    static const std::vector<BlurredSet> sets = {
        {"blur 0.3", 0.3, 0.0, false},           {"blur 0.6", 0.6, 0.0, false},
        {"blur 0.9", 0.9, 0.0, false},           {"blur 1.1", 1.1, 0.0, false},
        {"blur 1.3", 1.3, 0.0, false},           {"defocus 1.1", 0.0, 1.1, false},
        {"240 x 240, blur 1.2", 1.2, 0.0, true},
    };
    return sets;
}

CompareFrame blurredFrame(std::size_t set, int index, uint64_t seed) {
    // at() throws std::out_of_range for a set that is not in the list.
    const BlurredSet& b = blurredSets().at(set);
    synth::Random random = blurredRandom(seed, set, index);
    const synth::SymbolType type = typeOf(index);
    const auto symbol = synth::makeSymbol(type, digitsFor(type, random));
    synth::RenderSettings settings = blurredSettings(b, random);
    const auto frame = symbol ? synth::renderFrame(*symbol, settings, random.next()) : std::nullopt;
    if (!frame) return {};
    char settingsText[80];
    // The name shows whichever of the two strengths the set uses; a set with a defocus above 0 is
    // labelled by it.
    std::snprintf(settingsText, sizeof settingsText, " (%s %.2f, %.2f px a module)",
                  b.defocus > 0 ? "defocus" : "blur", b.defocus > 0 ? b.defocus : b.blur, frame->moduleWidth);
    CompareFrame f = fromRender(*frame, *symbol, type, settingsText);
    // The group is the set's name, so results can be counted per set.
    f.group = b.name;
    return f;
}

CompareFrame clutterFrame(int index, bool printedBars, uint64_t seed) {
    synth::Random random(seed * 7919 + uint64_t(index));
    synth::RenderSettings settings;
    // Must equal the size blankFrame uses, because the copy loop below runs over the pixels of `f`
    // and indexes the scene with the same positions.
    settings.width = frameWidth;
    settings.height = frameHeight;
    settings.colour = true;
    settings.span = random.uniform(0.5, 0.8);
    settings.blur = random.uniform(0.0, 0.6);
    settings.noise = random.uniform(1.0, 3.0);
    settings.gradientX = random.uniform(-0.2, 0.2);
    // The kind does not influence the draws, so printed bars and text of the same index and seed
    // share their span, blur, noise, gradient and renderer seed.
    const synth::Clutter kind = printedBars ? synth::Clutter::RandomBars : synth::Clutter::Text;
    const std::optional<synth::Frame> scene = synth::renderClutter(kind, settings, random.next());
    CompareFrame f = blankFrame(std::string(printedBars ? "printed bars " : "text ") + std::to_string(index));
    if (!scene) return f;
    for (std::size_t i = 0; i < f.colour.size(); ++i)
        f.colour[i] = KiroRGB{scene->pixels[3 * i], scene->pixels[3 * i + 1], scene->pixels[3 * i + 2]};
    f.makeGray();
    return f;
}

CompareFrame sceneFrame(int index, uint64_t seed) {
    static const char* kinds[] = {"shading", "texture", "text", "noise"};
    // The index must not be negative, as it selects an entry of `kinds`.
    const int kind = index % 4;
    synth::Random random(seed * 1000003 + uint64_t(index));
    CompareFrame f = blankFrame(std::string("scene ") + kinds[kind]);

    // Text: rows of dark strokes of random widths on a light page.
    std::vector<uint8_t> ink(f.colour.size(), 0);
    if (kind == 2) {
        // Rows are 14 pixels high and start every 24, from 20 to 452. The next would start at 476
        // and run past the bottom edge.
        for (int line = 20; line + 14 < frameHeight; line += 24)
            for (int x = 10 + random.below(10); x < frameWidth - 10; x += 2 + random.below(6)) {
                // A stroke is 1 to 3 pixels wide while the next may start 2 pixels on, so
                // neighbouring strokes sometimes merge.
                const int w = 1 + random.below(3);
                for (int y = line; y < line + 14; ++y)
                    for (int i = 0; i < w && x + i < frameWidth; ++i)
                        ink[std::size_t(y) * frameWidth + x + i] = 1;
                if (random.below(6) == 0) x += 8; // a space between words
            }
    }
    // Drawn for each kind, although only shading and texture use it. For text it comes after the
    // draws of the strokes.
    const double phase = random.uniform(0, 6.28);
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x) {
            const std::size_t i = std::size_t(y) * frameWidth + x;
            double v = 128;
            if (kind == 0) v = 128 + 60 * std::sin(x * 0.011 + phase) * std::cos(y * 0.009);
            if (kind == 1) v = 128 + 50 * std::sin(x * 0.05 + phase) * std::sin(y * 0.043 + 2 * phase);
            if (kind == 2) v = ink[i] ? 40 : 215;
            // One noise value is shared by the three channels of a pixel, so the noise changes
            // brightness more than hue. The plain noise scene has ten times the amplitude of the
            // others.
            const double n = (kind == 3 ? 30 : 3) * random.gaussian();
            // The falling factors give a slightly warm tint: a level of 128 becomes 128, 122 and
            // 115 before noise.
            f.colour[i] = KiroRGB{clampByte(v + n), clampByte(0.95 * v + n), clampByte(0.9 * v + n)};
        }
    f.makeGray();
    return f;
}

std::vector<RealPhoto> realPhotos(const std::string& dir, std::vector<std::string>& skipped) {
    std::vector<RealPhoto> photos;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return photos;
    // The error_code forms keep the walk from throwing on a file system error. An error while
    // advancing ends the walk, and the photos found so far are still returned.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path image = it->path();
        if (!it->is_regular_file(ec) || !isPhoto(image)) continue;
        // The label is found by swapping the extension, so a.png and a.jpg in one folder share
        // a.txt.
        fs::path text = image;
        text.replace_extension(".txt");
        const std::string folder = image.parent_path().filename().string();
        // A missing label file may leave an error in `ec`, but increment(ec) overwrites it before
        // the loop condition looks at it, so the walk goes on.
        const std::string label = fs::is_regular_file(text, ec) ? digitsOf(readText(text)) : std::string();
        // A label file that holds no digits also lands the photo in `skipped`.
        if (label.empty())
            skipped.push_back(image.string());
        else
            photos.push_back({image.string(), folder, expectedForms(label, folder)});
    }
    // Directory iteration has no specified order, so sorting makes runs comparable. The `skipped`
    // list keeps the order of the walk.
    std::sort(photos.begin(), photos.end(),
              [](const RealPhoto& a, const RealPhoto& b) { return a.image < b.image; });
    return photos;
}

std::optional<CompareFrame> loadPhoto(const RealPhoto& photo) {
    int w = 0, h = 0, channels = 0;
    // Asking for 3 channels makes stb convert grey or alpha images, so the loop below can rely on
    // three bytes a pixel.
    unsigned char* pixels = stbi_load(photo.image.c_str(), &w, &h, &channels, 3);
    if (pixels == nullptr) return std::nullopt;
    CompareFrame f;
    // A photo beyond 65535 on a side leaves the colour plane empty, which the check after the free
    // turns into nothing.
    if (w > 0 && h > 0 && w <= 65535 && h <= 65535) {
        f.width = unsigned(w);
        f.height = unsigned(h);
        f.colour.resize(std::size_t(w) * h);
        for (std::size_t i = 0; i < f.colour.size(); ++i)
            f.colour[i] = KiroRGB{pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]};
    }
    stbi_image_free(pixels);
    // loadGrey compares with the size stored above, so it has to run after the colour decode.
    if (f.colour.empty() || !loadGrey(photo.image, f)) return std::nullopt;
    f.expected = photo.expected;
    f.group = photo.folder;
    f.name = photo.image;
    return f;
}

} // namespace compare
