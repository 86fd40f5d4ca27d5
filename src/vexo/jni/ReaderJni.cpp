// The native methods of the Java class
// com.lumivor.android.contscan.library.impl.VexoReader: a vexo::Reader behind
// a handle (the address of its state, 0 for none).
//
// A camera's luminance plane in a direct ByteBuffer is read where it lies,
// through its address; a byte[] is copied into a buffer the reader keeps
// (reading frames of one size allocates nothing). The reader takes the plane
// as the sensor gives it, with its row stride and the rotation that stands it
// upright (its plain band crosses the upright centre row), and the barcodes'
// points are turned into the upright frame afterwards.
//
// VexoReader checks its arguments before the call; this side checks again,
// so that no call reads outside the plane: a bad one is an
// IllegalArgumentException, an allocation failure an OutOfMemoryError, and
// no C++ exception leaves an entry point.

#include <jni.h>

#include "api/jni/JavaChars.h"
#include "scan/UprightFrame.h"
#include "vexo/Reader.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

using vexo::jni::JavaChars;

struct ReaderState {
    explicit ReaderState(const vexo::ReaderOptions& options) : reader(options) {}
    vexo::Reader reader;
    std::vector<std::uint8_t> plane; // a byte[]'s plane, copied
    std::vector<vexo::Barcode> found;
};

ReaderState* stateOf(jlong handle) {
    return reinterpret_cast<ReaderState*>(static_cast<intptr_t>(handle));
}

void throwNew(JNIEnv* env, const char* className, const std::string& message) {
    if (env->ExceptionCheck()) return;
    if (jclass c = env->FindClass(className)) env->ThrowNew(c, message.c_str());
}

void throwIllegalArgument(JNIEnv* env, const std::string& message) {
    throwNew(env, "java/lang/IllegalArgumentException", message);
}

// The Java Barcode class and its constructor, looked up once.
struct BarcodeClass {
    jclass type = nullptr;
    jmethodID make = nullptr;
};

const BarcodeClass* barcodeClass(JNIEnv* env) {
    static const BarcodeClass found = [env] {
        BarcodeClass b;
        jclass local = env->FindClass("com/lumivor/android/contscan/library/impl/Barcode");
        if (!local) return b;
        b.make = env->GetMethodID(local, "<init>", "(ILjava/lang/String;Ljava/lang/String;FZ[F[F)V");
        if (b.make) b.type = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        return b;
    }();
    return found.type ? &found : nullptr;
}

// A point of a width x height plane in the frame the plane becomes when
// turned `rotation` degrees clockwise.
vexo::Point upright(vexo::Point p, int width, int height, int rotation) {
    vexo::Point out;
    vexo::toUpright(p.x, p.y, uint32_t(width), uint32_t(height), rotation, out.x, out.y);
    return out;
}

jfloatArray floats(JNIEnv* env, const float* values, jsize count) {
    jfloatArray array = env->NewFloatArray(count);
    if (array) env->SetFloatArrayRegion(array, 0, count, values);
    return array;
}

jobject toJava(JNIEnv* env, const BarcodeClass& type, const vexo::Barcode& b, int width, int height,
               int rotation) {
    jstring text = env->NewStringUTF(b.text.c_str());
    jstring addOn = text ? env->NewStringUTF(b.addOn.c_str()) : nullptr;
    if (!addOn) return nullptr;
    // A reading whose extent was not measured keeps its zero line.
    const bool measured = b.start.x != b.end.x || b.start.y != b.end.y;
    const vexo::Point start = measured ? upright(b.start, width, height, rotation) : b.start;
    const vexo::Point end = measured ? upright(b.end, width, height, rotation) : b.end;
    const float line[4] = {start.x, start.y, end.x, end.y};
    jfloatArray lineArray = floats(env, line, 4);
    if (!lineArray) return nullptr;
    jfloatArray corners = nullptr;
    if (b.hasCorners) {
        float xy[8];
        for (int i = 0; i < 4; ++i) {
            const vexo::Point p = upright(b.corners[std::size_t(i)], width, height, rotation);
            xy[2 * i] = p.x, xy[2 * i + 1] = p.y;
        }
        if (!(corners = floats(env, xy, 8))) return nullptr;
    }
    jobject out = env->NewObject(type.type, type.make, jint(b.format), text, addOn, jfloat(b.confidence),
                                 b.blurred ? JNI_TRUE : JNI_FALSE, corners, lineArray);
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(addOn);
    env->DeleteLocalRef(lineArray);
    if (corners) env->DeleteLocalRef(corners);
    return out;
}

jobjectArray toJava(JNIEnv* env, const std::vector<vexo::Barcode>& found, int width, int height,
                    int rotation) {
    const BarcodeClass* type = barcodeClass(env);
    if (!type) return nullptr;
    jobjectArray out = env->NewObjectArray(jsize(found.size()), type->type, nullptr);
    for (jsize i = 0; out && i < jsize(found.size()); ++i) {
        jobject b = toJava(env, *type, found[std::size_t(i)], width, height, rotation);
        if (!b) return nullptr;
        env->SetObjectArrayElement(out, i, b);
        env->DeleteLocalRef(b);
    }
    return out;
}

// Reads the plane into state.found; false, with `error` saying why (empty
// for no memory), when it cannot be read.
bool readPlane(ReaderState& state, const std::uint8_t* data, std::size_t size, int width, int height,
               int stride, int rotation, std::string& error) {
    try {
        state.found = state.reader.read(
            vexo::ImageView(data, size, width, height, vexo::PixelFormat::Grey, stride), rotation);
        return true;
    } catch (const std::bad_alloc&) {
        error = "";
    } catch (const std::exception& e) {
        error = e.what();
        if (error.empty()) error = "the frame cannot be read";
    }
    return false;
}

jobjectArray finish(JNIEnv* env, ReaderState& state, bool read, const std::string& error, int width,
                    int height, int rotation) {
    if (!read) {
        if (error.empty())
            throwNew(env, "java/lang/OutOfMemoryError", "VexoReader: no memory for the frame");
        else
            throwIllegalArgument(env, "VexoReader: " + error);
        return nullptr;
    }
    return toJava(env, state.found, width, height, rotation);
}

// The reader of a read call, or null with an IllegalArgumentException
// pending when the call cannot be made.
ReaderState* stateFor(JNIEnv* env, jlong handle, jobject plane, jint rotation) {
    ReaderState* state = stateOf(handle);
    const bool turn = rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270;
    if (state && plane && turn) return state;
    throwIllegalArgument(env, "VexoReader: a closed reader, no plane or a rotation not 0, 90, 180 or 270");
    return nullptr;
}

} // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_lumivor_android_contscan_library_impl_VexoReader_nativeCreate(
    JNIEnv* env, jclass, jint algorithm, jint mode, jintArray formats, jfloat curvature, jint rowOffset,
    jint deviceProfile, jstring templates, jstring blurModel) {
    const JavaChars templateChars(env, templates);
    if (templateChars.failed()) return 0;
    const JavaChars blurChars(env, blurModel);
    if (blurChars.failed()) return 0;
    vexo::ReaderOptions o;
    o.algorithm = algorithm == 0   ? vexo::Algorithm::ScanLine
                  : algorithm == 2 ? vexo::Algorithm::HMM
                                   : vexo::Algorithm::Hybrid;
    o.mode = mode == 1 ? vexo::Mode::Plain : vexo::Mode::Scan;
    const jsize count = formats ? env->GetArrayLength(formats) : 0;
    for (jsize i = 0; i < count; ++i) {
        jint f = 0;
        env->GetIntArrayRegion(formats, i, 1, &f);
        if (f < 0 || f > 3) {
            throwIllegalArgument(env, "VexoReader: an unknown format");
            return 0;
        }
        o.formats.push_back(vexo::Format(f));
    }
    o.curvature = curvature;
    o.rowOffset = rowOffset;
    o.deviceProfile = deviceProfile;
    o.templateModelPath = templateChars.get();
    o.blurModelPath = blurChars.get();
    try {
        return static_cast<jlong>(reinterpret_cast<intptr_t>(new ReaderState(o)));
    } catch (const std::bad_alloc&) {
        throwNew(env, "java/lang/OutOfMemoryError", "VexoReader: no memory for a reader");
    } catch (const std::exception& e) {
        throwIllegalArgument(env, e.what());
    }
    return 0;
}

JNIEXPORT void JNICALL Java_com_lumivor_android_contscan_library_impl_VexoReader_nativeDestroy(JNIEnv*,
                                                                                               jclass,
                                                                                               jlong handle) {
    delete stateOf(handle);
}

JNIEXPORT jobjectArray JNICALL Java_com_lumivor_android_contscan_library_impl_VexoReader_nativeReadBuffer(
    JNIEnv* env, jclass, jlong handle, jobject buffer, jint offset, jint width, jint height, jint rowStride,
    jint rotation) {
    ReaderState* state = stateFor(env, handle, buffer, rotation);
    if (!state) return nullptr;
    auto* address = static_cast<std::uint8_t*>(env->GetDirectBufferAddress(buffer));
    const jlong capacity = env->GetDirectBufferCapacity(buffer);
    if (!address || capacity < 0 || offset < 0 || offset > capacity) {
        throwIllegalArgument(env, "VexoReader: not a direct buffer, or an offset outside it");
        return nullptr;
    }
    std::string error;
    const bool read = readPlane(*state, address + offset, std::size_t(capacity - offset), width, height,
                                rowStride, rotation, error);
    return finish(env, *state, read, error, width, height, rotation);
}

JNIEXPORT jobjectArray JNICALL Java_com_lumivor_android_contscan_library_impl_VexoReader_nativeReadArray(
    JNIEnv* env, jclass, jlong handle, jbyteArray array, jint offset, jint width, jint height, jint rowStride,
    jint rotation) {
    ReaderState* state = stateFor(env, handle, array, rotation);
    if (!state) return nullptr;
    // The plane is copied into the reader's own buffer rather than held
    // critically: a critical hold would stop the collector for the whole
    // decode (milliseconds on a blurred frame).
    const jsize length = env->GetArrayLength(array);
    const long long needed = (long long)rowStride * (height - 1LL) + width;
    if (offset < 0 || offset > length || width < 1 || height < 1 || rowStride < width ||
        needed > (long long)length - offset) {
        throwIllegalArgument(env, "VexoReader: the array is too small for the plane, or its sizes are wrong");
        return nullptr;
    }
    std::string error;
    bool read = false;
    try {
        state->plane.resize(std::size_t(needed));
        env->GetByteArrayRegion(array, offset, jsize(needed), reinterpret_cast<jbyte*>(state->plane.data()));
        read = readPlane(*state, state->plane.data(), state->plane.size(), width, height, rowStride, rotation,
                         error);
    } catch (const std::bad_alloc&) {
        error.clear();
    }
    return finish(env, *state, read, error, width, height, rotation);
}

} // extern "C"
