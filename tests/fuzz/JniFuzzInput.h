/*
 * Plays an input as a small program against the bridge: a byte picks each call, a shared reader
 * supplies its arguments, and the outcome is compared with a model computed here without JNI.
 * Decodes are checked against a direct run of the same decoder, rotations against an index formula
 * and a filler value. The fake VM and the list of live handles last for the whole run, so later
 * calls meet the state earlier ones left. Failure switches and pending exceptions therefore have
 * to be cleared between calls. The first broken expectation ends the run by throwing.
 */
#pragma once

// The JNI bridge's argument handling, through the fake JNIEnv of FakeJni.h:
// a run of up to 16 calls read from the input (start-ups, decodes, frame
// rotations, shutdowns) with null, short or long arrays, any widths,
// heights, rectangles and rotations, result objects that lack fields or
// hold a null barcode, and failing string allocations. A result object is
// written exactly when the arguments are good, then with what the facade
// reads from the same frame; a destination array gets exactly the bytes of
// the rotation table and nothing beyond them, or nothing at all. Shared by
// fuzz_jni and the test that replays its corpus and past failures.
#include "FakeJni.h"

#include "api/VexoBarcodeDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
// These declarations are written by hand, and C linkage leaves parameter types out of the symbol.
// One that drifts from the bridge's definition can still link, so change both together.
jlong Java_com_lumivor_android_contscan_library_impl_VexoBarcodeDecoder_startupNAF(JNIEnv*, jclass, jstring,
                                                                                   jstring);
jlong Java_com_lumivor_android_contscan_library_impl_VexoBarcodeDecoder_startupAF(JNIEnv*, jclass);
void Java_com_lumivor_android_contscan_library_impl_VexoBarcodeDecoder_shutdown(JNIEnv*, jclass, jlong);
void Java_com_lumivor_android_contscan_library_impl_VexoBarcodeDecoder_decode(JNIEnv*, jclass, jlong,
                                                                              jbyteArray, jint, jint, jobject,
                                                                              jint, jshort, jfloat, jboolean);
void Java_com_lumivor_android_contscan_library_impl_VexoBarcodeDecoder_YUV420ToRotatedLuminances(
    JNIEnv*, jclass, jbyteArray, jbyteArray, jint, jint, jint, jint, jint, jint, jint);
jboolean
Java_com_lumivor_android_contscan_library_impl_VexoBarcodeDecoder_isScanRecommendedOnThisDevice(JNIEnv*,
                                                                                                jclass);
}

namespace jnifuzz {

// The model files a startupNAF may be given besides bad paths.
struct JniModels {
    std::string templates;
    // May be empty; the last choice of modelPath then gives the same string as its empty one.
    std::string blurModel;
};

// A failed check: what the bridge did wrong.
struct JniFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace detail {

// Turns the input into arguments. The order of the reads is the input format: adding, dropping or
// moving one changes what saved inputs exercise. The bytes are borrowed and must outlive the
// reader.
class Reader {
public:
    Reader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    // Past the end this yields 0 without moving on, so a call cut short by the input still gets
    // all its arguments.
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t u32() {
        uint32_t v = 0;
        // Least significant byte first: 01 02 00 00 reads as 513.
        for (int i = 0; i < 4; ++i) v |= uint32_t(byte()) << (8 * i);
        return v;
    }
    // Mostly small values, sometimes any 32-bit value, sometimes an edge.
    jint size(uint32_t small) {
        const uint8_t how = byte();
        // The remainder is taken unsigned, so this branch gives 0 to small - 1 and never a
        // negative size; small must not be 0.
        if (how < 200) return jint(u32() % small);
        if (how < 240) {
            // 200 to 239 covers each edge five times. 46341 is the smallest side whose square
            // (2147488281) overflows a jint, and 65536 squared wraps to 0 in 32 bits. For example,
            // how = 205 picks index 5, which is 46341.
            static const jint edges[] = {0, -1, 1, 65535, 65536, 46341, INT32_MAX, INT32_MIN};
            return edges[how % 8];
        }
        return jint(u32());
    }
    std::vector<jbyte> bytes(std::size_t n) {
        std::vector<jbyte> out(n);
        // Once the input runs out, a pattern fills the rest, so a short input can still give a
        // large array whose neighbouring bytes differ. Index 9 gives 279, stored as 23; the
        // pattern repeats only after 256 positions.
        for (std::size_t i = 0; i < n; ++i) out[i] = jbyte(done() ? i * 31 : byte());
        return out;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

[[noreturn]] inline void fail(const std::string& why) {
    throw JniFault(why);
}

inline const std::vector<fakejni::FakeField> resultFields = {
    {"barcode", "Ljava/lang/String;"},
    {"valid", "Z"},
    {"score", "F"},
    {"probability", "F"},
    {"leftPos", "F"},
    {"rightPos", "F"},
    {"bcType", "I"},
    {"promising", "Z"},
    {"hasBounds", "Z"},
    {"usedWholeImageWidth", "Z"},
};

// What the bridge must write: the facade's reading of the frame's first
// width x height bytes, turned when asked.
inline DecodeResult expectedReading(jlong handle, const std::vector<jbyte>& frame, jint width, jint height,
                                    jint bcType, jshort rowOffset, jfloat curvature, bool rotate180) {
    // The caller must already know that both sides are positive and the frame holds width x height
    // bytes; nothing is checked here. Reversing the whole packed buffer is a half turn, as pixel
    // (x, y) moves to (width - 1 - x, height - 1 - y).
    std::vector<unsigned char> gray(frame.begin(), frame.begin() + std::size_t(width) * std::size_t(height));
    if (rotate180) std::reverse(gray.begin(), gray.end());
    const KiroImageView<unsigned char> view{uint32_t(width), uint32_t(height), uint32_t(width), gray.data()};
    DecodeResult r;
    // Runs on the very decoder the bridge just used, so the comparison relies on a second decode
    // of the same frame giving the same reading.
    reinterpret_cast<VexoBarcodeDecoder*>(handle)->decode(&view, 0, r, static_cast<BCTypes>(bcType),
                                                          rowOffset, curvature, false);
    return r;
}

// Comparing bits lets a NaN match the same NaN, which == would refuse, and tells 0 from -0.
inline bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Needs an object with all the result fields: field() returns null for a missing one and is
// dereferenced here.
inline void checkWritten(fakejni::FakeJvm& jvm, jobject result, const DecodeResult& r) {
    const auto* barcode = fakejni::FakeJvm::object(jvm.field(result, "barcode")->l);
    if (!barcode || barcode->text != r.barcode) fail("barcode field not written with the reading");
    if (jvm.field(result, "valid")->z != (r.valid ? JNI_TRUE : JNI_FALSE) ||
        !sameBits(jvm.field(result, "score")->f, r.score) ||
        !sameBits(jvm.field(result, "probability")->f, r.probability) ||
        !sameBits(jvm.field(result, "leftPos")->f, r.leftPos) ||
        !sameBits(jvm.field(result, "rightPos")->f, r.rightPos) ||
        jvm.field(result, "bcType")->i != r.bcType || jvm.field(result, "promising")->z != r.promising ||
        jvm.field(result, "hasBounds")->z != r.hasBounds ||
        jvm.field(result, "usedWholeImageWidth")->z != r.usedWholeImageWidth)
        fail("a result field differs from the facade's reading");
}

// Objects are compared by pointer, so even a new string with the old text counts as a write.
inline bool untouched(const fakejni::FakeObject& o, const std::vector<jvalue>& before) {
    return std::memcmp(o.values.data(), before.data(), before.size() * sizeof(jvalue)) == 0;
}

inline void decodeCall(fakejni::FakeJvm& jvm, Reader& in, const std::vector<jlong>& handles) {
    const uint8_t pick = in.byte();
    // One pick in eight passes a null handle, as does an empty list. With two handles, pick 5
    // takes the second.
    const jlong handle = handles.empty() || pick % 8 == 0 ? 0 : handles[pick % handles.size()];
    const uint8_t shape = in.byte();
    const jint width = in.size(160), height = in.size(120);
    const jint length = in.size(20000);
    // The length is drawn apart from width and height, so frames too short for their size come up
    // as well as long ones. Negative lengths become empty arrays, and 65535 becomes 5535.
    jbyteArray frame =
        shape % 8 == 0 ? nullptr : jvm.newByteArray(in.bytes(std::size_t(std::max(length, 0) % 20000)));

    // The result object: complete, without one field, with a null barcode, or null.
    const uint8_t kind = in.byte() % 6;
    std::vector<fakejni::FakeField> fields = resultFields;
    if (kind == 1) fields.erase(fields.begin() + in.byte() % fields.size());
    // No result field is a long, so this keeps the name but makes the lookup by name and signature
    // fail.
    if (kind == 2) fields[in.byte() % fields.size()].signature = "J";
    jobject result = kind == 5 ? nullptr : jvm.newInstance(jvm.defineClass(fields));
    // The old text makes an overwritten barcode visible. The field itself may be gone when kind is
    // 1, hence the null test.
    if (result && kind != 3 && jvm.field(result, "barcode"))
        jvm.field(result, "barcode")->l = jvm.newString("old");
    jvm.failStringChars = in.byte() % 8 == 0;
    jvm.failNewString = in.byte() % 8 == 0;

    // The signed byte gives -128 to 127, so types outside the enum reach the bridge too.
    const jint bcType = jint(int8_t(in.byte()));
    const jshort rowOffset = jshort(in.byte() | in.byte() << 8);
    const uint32_t bits = in.u32();
    jfloat curvature;
    // Any bit pattern is allowed, including NaN and the infinities.
    std::memcpy(&curvature, &bits, sizeof curvature);
    const jboolean rotate = in.byte() & 1;

    // Taken after the old barcode is set and right before the call, so any difference comes from
    // the bridge.
    std::vector<jvalue> before = result ? fakejni::FakeJvm::object(result)->values : std::vector<jvalue>{};
    Java_com_lumivor_android_contscan_library_impl_VexoBarcodeDecoder_decode(
        jvm.env(), nullptr, handle, frame, width, height, result, bcType, rowOffset, curvature, rotate);
    if (!jvm.fault().empty()) fail(jvm.fault());
    const std::string pending = jvm.pendingException();
    // Cleared before any return, since an exception left pending would make the next JNI call a
    // fault of its own.
    jvm.clearException();
    if (!result) return;

    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass for a
    // frame that fits.
    const bool goodArguments =
        handle != 0 && frame && width > 0 && height > 0 &&
        int64_t(width) * height <= int64_t(fakejni::FakeJvm::object(frame)->bytes.size());
    const bool goodObject = kind == 0 || kind == 4;
    // Either switch must prevent the write, so the bridge has to make both string calls before it
    // sets its first field.
    const bool canWrite = goodArguments && goodObject && !jvm.failStringChars && !jvm.failNewString;
    const fakejni::FakeObject& o = *fakejni::FakeJvm::object(result);
    if (!canWrite) {
        if (!untouched(o, before))
            fail("a result object was written on bad arguments or a failed allocation");
        // Holds even with the allocation switches on, so the fields must be looked up before any
        // string call can leave an OutOfMemoryError instead.
        if (goodArguments && (kind == 1 || kind == 2) && pending != "NoSuchFieldError")
            fail("a result object without a field left no NoSuchFieldError");
        return;
    }
    if (!pending.empty()) fail("a good decode left " + pending + " pending");
    checkWritten(jvm, result,
                 expectedReading(handle, fakejni::FakeJvm::object(frame)->bytes, width, height, bcType,
                                 rowOffset, curvature, rotate));
}

// The byte the rotation table puts at output position k x c + i.
inline int64_t sourceIndex(jint rotation, int64_t S, int64_t a, int64_t b, int64_t c, int64_t d, int64_t k,
                           int64_t i) {
    // For 1 and 3, a and c run along source rows and b and d along columns; otherwise it is the
    // other way round. Rotation 1 reads a column from the bottom up, a clockwise quarter turn:
    // with S = 4, a = 1, b = 0, c = 2, output row 0 takes bytes 8 and 4, and row 1 takes 9 and 5.
    switch (rotation) {
    case 1:
        return (a + c - 1 - i) * S + b + k;
    case 2:
        return (b + d - 1 - k) * S + a + c - 1 - i;
    case 3:
        return (a + i) * S + b + d - 1 - k;
    default:
        return (b + k) * S + a + i;
    }
}

inline void rotateCall(fakejni::FakeJvm& jvm, Reader& in) {
    const uint8_t shape = in.byte();
    const jint S = in.size(48), frameHeight = in.size(48);
    // The remainder keeps the sign, giving -4 to 4; values other than 1, 2 and 3 are expected to
    // copy unturned.
    const jint rotation = jint(int8_t(in.byte())) % 5;
    const jint a = in.size(48), b = in.size(48), c = in.size(48), d = in.size(48);
    const jint sourceLength = in.size(3000), destinationLength = in.size(3000);
    jbyteArray source =
        shape & 1 ? nullptr : jvm.newByteArray(in.bytes(std::size_t(std::max(sourceLength, 0) % 3000)));
    jbyteArray destination =
        shape & 2
            ? nullptr
            : jvm.newByteArray(std::vector<jbyte>(std::size_t(std::max(destinationLength, 0) % 3000), 0x5A));

    Java_com_lumivor_android_contscan_library_impl_VexoBarcodeDecoder_YUV420ToRotatedLuminances(
        jvm.env(), nullptr, source, destination, S, frameHeight, rotation, a, b, c, d);
    if (!jvm.fault().empty()) fail(jvm.fault());
    // Unlike a decode, a rotation may leave no exception, however bad its arguments.
    if (jvm.exceptionPending()) fail("YUV420ToRotatedLuminances left " + jvm.pendingException() + " pending");
    if (!destination) return;

    const std::vector<jbyte>& out = fakejni::FakeJvm::object(destination)->bytes;
    // The null tests come first because the sizes are read through the pointers, and the products
    // are 64-bit so that edge values cannot wrap.
    bool inside = source && S > 0 && frameHeight > 0 && a >= 0 && b >= 0 && c > 0 && d > 0 &&
                  int64_t(S) * frameHeight <= int64_t(fakejni::FakeJvm::object(source)->bytes.size()) &&
                  int64_t(c) * d <= int64_t(out.size());
    if (inside) {
        // A quarter turn swaps which side each extent is measured against. On a 4 x 3 plane with a
        // = b = 0, c = 4 and d = 2, the rectangle fits unturned, but rotation 1 needs 4 rows and
        // must be refused.
        const bool quarter = rotation == 1 || rotation == 3;
        const int64_t rows = quarter ? c : d, columns = quarter ? d : c;
        const int64_t top = quarter ? a : b, left = quarter ? b : a;
        inside = left + columns <= S && top + rows <= frameHeight;
    }
    // Stays 0 for a refused rectangle, so the last loop then demands the filler in the whole
    // destination.
    std::size_t written = 0;
    if (inside) {
        const std::vector<jbyte>& plane = fakejni::FakeJvm::object(source)->bytes;
        for (int64_t k = 0; k < d; ++k)
            for (int64_t i = 0; i < c; ++i)
                if (out[std::size_t(k * c + i)] !=
                    plane[std::size_t(sourceIndex(rotation, S, a, b, c, d, k, i))])
                    fail("rotation " + std::to_string(rotation) + " put a wrong byte at " +
                         std::to_string(k * c + i));
        written = std::size_t(c) * std::size_t(d);
    }
    for (std::size_t j = written; j < out.size(); ++j)
        if (out[j] != 0x5A) fail("a destination byte outside the rectangle's copy was written");
}

// Uses only the low two bits of the choice. The start-up passes the same byte shifted: 27 gives
// good templates (3), a missing blur model (2) and no allocation failure (1).
inline jstring modelPath(fakejni::FakeJvm& jvm, uint8_t choice, const std::string& good) {
    switch (choice % 4) {
    case 0:
        return nullptr;
    case 1:
        return jvm.newString("");
    case 2:
        return jvm.newString("/no/such/model.bin");
    default:
        return jvm.newString(good);
    }
}

} // namespace detail

// Runs one input; throws JniFault when the bridge does something wrong.
inline void runJniInput(const uint8_t* data, std::size_t size, const JniModels& models) {
    using namespace detail;
    fakejni::FakeJvm jvm;
    Reader in(data, size);
    std::vector<jlong> handles;
    for (int call = 0; call < 16 && !in.done(); ++call) {
        switch (in.byte() % 6) {
        case 0:
            // At most four decoders are alive at once; beyond that the call does nothing.
            if (handles.size() < 4) {
                const jlong h = Java_com_lumivor_android_contscan_library_impl_VexoBarcodeDecoder_startupAF(
                    jvm.env(), nullptr);
                if (h == 0) fail("startupAF returned no handle");
                handles.push_back(h);
            }
            break;
        case 1:
            if (handles.size() < 4) {
                const uint8_t choice = in.byte();
                jstring t = modelPath(jvm, choice, models.templates);
                jstring b = modelPath(jvm, choice >> 2, models.blurModel);
                jvm.failStringChars = (choice >> 4) % 4 == 0;
                const jlong h = Java_com_lumivor_android_contscan_library_impl_VexoBarcodeDecoder_startupNAF(
                    jvm.env(), nullptr, t, b);
                // With both paths null there are no characters to fetch, so the switch has no
                // effect and a handle is still due. Empty and missing paths must give one too.
                const bool charsFail = jvm.failStringChars && (t || b);
                jvm.failStringChars = false;
                if (!jvm.fault().empty()) fail(jvm.fault());
                if (charsFail != (h == 0)) fail("startupNAF: a handle only when the paths could be read");
                jvm.clearException();
                if (h) handles.push_back(h);
            }
            break;
        case 2:
            decodeCall(jvm, in, handles);
            break;
        case 3:
            rotateCall(jvm, in);
            break;
        case 4: {
            const uint8_t pick = in.byte();
            if (handles.empty() || pick % 4 == 0) {
                // Shutting down a null handle has to be harmless.
                Java_com_lumivor_android_contscan_library_impl_VexoBarcodeDecoder_shutdown(jvm.env(), nullptr,
                                                                                           0);
                break;
            }
            const std::size_t i = pick % handles.size();
            Java_com_lumivor_android_contscan_library_impl_VexoBarcodeDecoder_shutdown(jvm.env(), nullptr,
                                                                                       handles[i]);
            // Dropped at once, so no later call or the final clean-up uses a decoder that is
            // already gone.
            handles.erase(handles.begin() + long(i));
            break;
        }
        default:
            Java_com_lumivor_android_contscan_library_impl_VexoBarcodeDecoder_isScanRecommendedOnThisDevice(
                jvm.env(), nullptr);
        }
        // decodeCall leaves its switches set, even on its early returns; without this they would
        // carry over into the next call.
        jvm.failStringChars = jvm.failNewString = false;
        if (jvm.outstandingChars() != 0) fail("string characters were not released");
    }
    for (jlong h : handles)
        Java_com_lumivor_android_contscan_library_impl_VexoBarcodeDecoder_shutdown(jvm.env(), nullptr, h);
    // The fake keeps its first fault, so this catches those from calls that do not check for
    // themselves, such as startupAF and shutdown.
    if (!jvm.fault().empty()) fail(jvm.fault());
}

} // namespace jnifuzz
