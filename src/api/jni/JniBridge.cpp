// The native methods of the Java class
// com.lumivor.android.contscan.library.impl.VexoBarcodeDecoder.
//
// A handle is the address of a facade, sign-extended to 64 bits; 0 is none.
// Java keeps it from startup to shutdown and passes it back on every call.
//
// A Java caller's mistake must not take the process down, so every entry point
// checks its arguments and does nothing on a bad one: a null array, object or
// handle, a width or height below 1, a frame shorter than width x height, a
// rectangle that leaves the plane, a destination shorter than the rectangle.
// Nothing is thrown for these; the result object or destination array keeps
// what it held. Only the JNI functions themselves may leave a Java exception
// pending (a result object without one of the fields, a string that cannot be
// allocated), and the entry point then returns at once. C++ exceptions stop at
// each entry point: an allocation failure leaves everything untouched.

#include <jni.h>

#include "api/CpuFeatures.h"
#include "api/VexoBarcodeDecoder.h"
#include "api/jni/JavaChars.h"
#include "image/KiroImageView.h"
#include "symbology/BCTypes.h"
#include "symbology/DecodeResult.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using vexo::jni::JavaChars;

VexoBarcodeDecoder* decoderOf(jlong handle) {
    return reinterpret_cast<VexoBarcodeDecoder*>(static_cast<intptr_t>(handle));
}

jlong handleOf(VexoBarcodeDecoder* decoder) {
    return static_cast<jlong>(reinterpret_cast<intptr_t>(decoder));
}

jboolean javaBool(bool value) {
    return value ? JNI_TRUE : JNI_FALSE;
}

jlong startup(JNIEnv* env, DecodeAlgorithm algorithm, jstring templatePath, jstring blurPath) {
    // After a failed GetStringUTFChars an OutOfMemoryError is pending, and
    // no JNI function but the releases may be called until Java handles it.
    const JavaChars templateChars(env, templatePath);
    if (templateChars.failed()) return 0;
    const JavaChars blurChars(env, blurPath);
    if (blurChars.failed()) return 0;
    return handleOf(new VexoBarcodeDecoder(algorithm, templateChars.get(), blurChars.get(), 0));
}

// The fields of the Java result object, in the order they are written.
struct ResultFields {
    jfieldID barcode;
    jfieldID valid;
    jfieldID score;
    jfieldID probability;
    jfieldID leftPos;
    jfieldID rightPos;
    jfieldID bcType;
    jfieldID promising;
    jfieldID hasBounds;
    jfieldID usedWholeImageWidth;
};

// Looks all ten fields up on the object's class before anything is written,
// so that an object lacking one (NoSuchFieldError pending) stays untouched.
bool findResultFields(JNIEnv* env, jobject result, ResultFields& fields) {
    struct Field {
        jfieldID* id;
        const char* name;
        const char* signature;
    };
    const Field table[] = {
        {&fields.barcode, "barcode", "Ljava/lang/String;"},
        {&fields.valid, "valid", "Z"},
        {&fields.score, "score", "F"},
        {&fields.probability, "probability", "F"},
        {&fields.leftPos, "leftPos", "F"},
        {&fields.rightPos, "rightPos", "F"},
        {&fields.bcType, "bcType", "I"},
        {&fields.promising, "promising", "Z"},
        {&fields.hasBounds, "hasBounds", "Z"},
        {&fields.usedWholeImageWidth, "usedWholeImageWidth", "Z"},
    };
    jclass resultClass = env->GetObjectClass(result);
    bool found = true;
    for (const Field& field : table) {
        *field.id = env->GetFieldID(resultClass, field.name, field.signature);
        if (!*field.id) {
            found = false;
            break;
        }
    }
    env->DeleteLocalRef(resultClass);
    return found;
}

// Whether "barcode" holds a string whose characters can be read; a result
// object without one is left as it is.
bool holdsReadableBarcode(JNIEnv* env, jobject result, jfieldID barcode) {
    jobject value = env->GetObjectField(result, barcode);
    if (!value) return false;
    const bool readable = !JavaChars(env, static_cast<jstring>(value)).failed(); // released at once
    env->DeleteLocalRef(value);
    return readable;
}

void writeResult(JNIEnv* env, jobject result, const ResultFields& fields, const DecodeResult& decoded) {
    if (!holdsReadableBarcode(env, result, fields.barcode)) return;
    jstring barcode = env->NewStringUTF(decoded.barcode.c_str());
    if (!barcode) return;
    env->SetObjectField(result, fields.barcode, barcode);
    env->DeleteLocalRef(barcode);
    env->SetBooleanField(result, fields.valid, javaBool(decoded.valid));
    env->SetFloatField(result, fields.score, decoded.score);
    env->SetFloatField(result, fields.probability, decoded.probability);
    env->SetFloatField(result, fields.leftPos, decoded.leftPos);
    env->SetFloatField(result, fields.rightPos, decoded.rightPos);
    env->SetIntField(result, fields.bcType, decoded.bcType);
    env->SetBooleanField(result, fields.promising, javaBool(decoded.promising));
    env->SetBooleanField(result, fields.hasBounds, javaBool(decoded.hasBounds));
    env->SetBooleanField(result, fields.usedWholeImageWidth, javaBool(decoded.usedWholeImageWidth));
}

void decodeFrame(JNIEnv* env, jlong handle, jbyteArray frame, jint width, jint height, jobject result,
                 jint bcType, jshort rowOffset, jfloat curvature, jboolean rotate180) {
    VexoBarcodeDecoder* decoder = decoderOf(handle);
    if (!decoder || !frame || !result || width <= 0 || height <= 0) return;
    // The first width x height bytes: the luminance plane of a YUV 4:2:0 frame.
    const int64_t count = int64_t(width) * height;
    if (count > env->GetArrayLength(frame)) return;
    ResultFields fields;
    if (!findResultFields(env, result, fields)) return;

    std::vector<unsigned char> gray(static_cast<std::size_t>(count));
    env->GetByteArrayRegion(frame, 0, static_cast<jsize>(count), reinterpret_cast<jbyte*>(gray.data()));
    if (rotate180) std::reverse(gray.begin(), gray.end()); // byte i takes byte count - 1 - i
    const KiroImageView<unsigned char> view(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                            static_cast<uint32_t>(width), gray.data());

    DecodeResult decoded;
    decoder->decode(&view, 0, decoded, static_cast<BCTypes>(bcType), rowOffset, curvature, false);
    writeResult(env, result, fields, decoded);
}

// How the rotation walks the rectangle, as offsets in the plane's bytes
// from its top-left corner: where output row 0 starts, and the steps to the
// next output row (k) and to the next output byte (i).
struct Walk {
    int64_t first;
    int64_t stepK;
    int64_t stepI;
};

Walk walkFor(jint rotation, int64_t S, int64_t c, int64_t d) {
    switch (rotation) {
    case 1:
        return {(c - 1) * S, 1, -S}; // output row k: plane column k, bottom up
    case 2:
        return {(d - 1) * S + c - 1, -S, -1}; // output row k: plane row d - 1 - k, right to left
    case 3:
        return {d - 1, -1, S}; // output row k: plane column d - 1 - k, top down
    default:
        return {0, S, 1}; // the rectangle as it is
    }
}

// Copies the c x d rectangle at (a, b) of the S-byte-wide luminance plane into
// destination, d rows of c bytes, turned by rotation: 1 a quarter turn
// clockwise, 2 a half turn, 3 a quarter turn counter-clockwise, anything else
// none. For the quarter turns a and c count rows of the plane and b and d
// columns, since the rectangle is given in the turned picture's terms.
void rotateLuminances(JNIEnv* env, jbyteArray source, jbyteArray destination, jint S, jint frameHeight,
                      jint rotation, jint a, jint b, jint c, jint d) {
    if (!source || !destination) return;
    if (S <= 0 || frameHeight <= 0 || a < 0 || b < 0 || c <= 0 || d <= 0) return;
    const bool quarterTurn = rotation == 1 || rotation == 3;
    const int64_t top = quarterTurn ? a : b;
    const int64_t left = quarterTurn ? b : a;
    const int64_t rows = quarterTurn ? c : d;
    const int64_t columns = quarterTurn ? d : c;
    if (left + columns > S || top + rows > frameHeight) return;
    if (int64_t(S) * frameHeight > env->GetArrayLength(source)) return;
    const int64_t outCount = int64_t(c) * d;
    if (outCount > env->GetArrayLength(destination)) return;

    // Only the bytes from the rectangle's first pixel to its last are copied.
    const int64_t windowLength = (rows - 1) * S + columns;
    std::vector<unsigned char> window(static_cast<std::size_t>(windowLength));
    env->GetByteArrayRegion(source, static_cast<jsize>(top * S + left), static_cast<jsize>(windowLength),
                            reinterpret_cast<jbyte*>(window.data()));

    // Output byte k x c + i is window byte first + k x stepK + i x stepI.
    const Walk walk = walkFor(rotation, S, c, d);
    std::vector<unsigned char> out(static_cast<std::size_t>(outCount));
    unsigned char* o = out.data();
    for (int64_t k = 0; k < d; ++k) {
        int64_t at = walk.first + k * walk.stepK;
        for (int64_t i = 0; i < c; ++i, at += walk.stepI) *o++ = window[static_cast<std::size_t>(at)];
    }
    env->SetByteArrayRegion(destination, 0, static_cast<jsize>(outCount),
                            reinterpret_cast<const jbyte*>(out.data()));
}

} // namespace

extern "C" {

// Fixed-focus cameras: the hybrid decoder with its two model files (a null
// path is taken as empty). Returns 0 when the decoder cannot be built.
JNIEXPORT jlong JNICALL Java_com_lumivor_android_contscan_library_impl_VexoBarcodeDecoder_startupNAF(
    JNIEnv* env, jclass, jstring templateModelPath, jstring blurModelPath) {
    try {
        return startup(env, DECODE_HYBRID, templateModelPath, blurModelPath);
    } catch (...) {
        return 0;
    }
}

// Autofocus cameras: the scan-line decoder alone.
JNIEXPORT jlong JNICALL
Java_com_lumivor_android_contscan_library_impl_VexoBarcodeDecoder_startupAF(JNIEnv* env, jclass) {
    try {
        return startup(env, DECODE_SCANLINE, nullptr, nullptr);
    } catch (...) {
        return 0;
    }
}

JNIEXPORT void JNICALL
Java_com_lumivor_android_contscan_library_impl_VexoBarcodeDecoder_shutdown(JNIEnv*, jclass, jlong handle) {
    delete decoderOf(handle); // the facade's destructor does not throw
}

JNIEXPORT void JNICALL Java_com_lumivor_android_contscan_library_impl_VexoBarcodeDecoder_decode(
    JNIEnv* env, jclass, jlong handle, jbyteArray frame, jint width, jint height, jobject result, jint bcType,
    jshort rowOffset, jfloat curvature, jboolean rotate180) {
    try {
        decodeFrame(env, handle, frame, width, height, result, bcType, rowOffset, curvature, rotate180);
    } catch (...) {
    }
}

JNIEXPORT void JNICALL
Java_com_lumivor_android_contscan_library_impl_VexoBarcodeDecoder_YUV420ToRotatedLuminances(
    JNIEnv* env, jclass, jbyteArray source, jbyteArray destination, jint frameWidth, jint frameHeight,
    jint rotation, jint regionX, jint regionY, jint regionWidth, jint regionHeight) {
    try {
        rotateLuminances(env, source, destination, frameWidth, frameHeight, rotation, regionX, regionY,
                         regionWidth, regionHeight);
    } catch (...) {
    }
}

JNIEXPORT jboolean JNICALL
Java_com_lumivor_android_contscan_library_impl_VexoBarcodeDecoder_isScanRecommendedOnThisDevice(JNIEnv*,
                                                                                                jclass) {
    return javaBool(isScanRecommended(android_getCpuFamily(), android_getCpuFeatures()));
}

} // extern "C"
