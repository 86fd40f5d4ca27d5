#pragma once

// A small stand-in for a Java VM: a JNIEnv whose function table holds only
// the functions the JNI bridge calls, over plain C++ objects (byte arrays,
// strings, result objects and their class). Every other entry of the table
// is null, so a call the bridge is not expected to make crashes at once.
//
// It checks what -Xcheck:jni and the JVM would refuse: an array region
// outside its array, a null array, a JNI call (other than releasing or
// deleting) while an exception is pending, a field written through a setter
// of another type or on an object of another class, characters released that
// were never handed out or released twice, a local reference deleted that is
// not live. The first fault is kept as a message; the fuzzer aborts on it.
//
// Allocation failures can be switched on: GetStringUTFChars or NewStringUTF
// then return null with an OutOfMemoryError pending, as a JVM does.

#include <jni.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fakejni {

struct FakeClass;

// Every Java value the fake hands out is one of these.
struct FakeObject {
    enum class Kind { ByteArray, String, Class, Instance } kind;
    std::vector<jbyte> bytes;        // ByteArray
    std::string text;                // String: modified UTF-8
    const FakeClass* type = nullptr; // Instance: its class
    // Instance: field values by field index; strings as objects.
    std::vector<jvalue> values;
    explicit FakeObject(Kind k) : kind(k) {}
};

struct FakeField {
    std::string name;
    std::string signature;
};

struct FakeClass {
    FakeObject self{FakeObject::Kind::Class};
    std::vector<FakeField> fields;
};

class FakeJvm {
public:
    FakeJvm();
    FakeJvm(const FakeJvm&) = delete;
    FakeJvm& operator=(const FakeJvm&) = delete;

    JNIEnv* env() { return &env_.env; }

    // Objects live as long as the fake; Java would collect them.
    jbyteArray newByteArray(std::vector<jbyte> bytes);
    jstring newString(const std::string& text);
    // A class with the given fields, and a new instance of it whose fields
    // are zero (objects null).
    const FakeClass* defineClass(std::vector<FakeField> fields);
    jobject newInstance(const FakeClass* type);

    static FakeObject* object(jobject o) { return reinterpret_cast<FakeObject*>(o); }
    // The field of an instance by name, or null.
    jvalue* field(jobject instance, const std::string& name);

    bool failStringChars = false;
    bool failNewString = false;

    // The first fault seen, or empty.
    const std::string& fault() const { return fault_; }
    bool exceptionPending() const { return !pending_.empty(); }
    const std::string& pendingException() const { return pending_; }
    void clearException() { pending_.clear(); }
    // Characters handed out and not released yet.
    std::size_t outstandingChars() const { return chars_.size(); }

private:
    struct Env {
        JNIEnv env;
        FakeJvm* jvm;
    };
    static FakeJvm& of(JNIEnv* env) { return *reinterpret_cast<Env*>(env)->jvm; }

    void faultOnce(const std::string& what);
    // True when a call may go on: no exception pending (else a fault).
    bool callable(const char* function);
    FakeObject* expect(jobject o, FakeObject::Kind kind, const char* function);
    jobject localRef(FakeObject* o);
    void setField(jobject instance, jfieldID id, char signature, jvalue value, const char* function);

    static void JNICALL DeleteLocalRef(JNIEnv*, jobject);
    static jclass JNICALL GetObjectClass(JNIEnv*, jobject);
    static jfieldID JNICALL GetFieldID(JNIEnv*, jclass, const char*, const char*);
    static jobject JNICALL GetObjectField(JNIEnv*, jobject, jfieldID);
    static void JNICALL SetObjectField(JNIEnv*, jobject, jfieldID, jobject);
    static void JNICALL SetBooleanField(JNIEnv*, jobject, jfieldID, jboolean);
    static void JNICALL SetIntField(JNIEnv*, jobject, jfieldID, jint);
    static void JNICALL SetFloatField(JNIEnv*, jobject, jfieldID, jfloat);
    static jstring JNICALL NewStringUTF(JNIEnv*, const char*);
    static const char* JNICALL GetStringUTFChars(JNIEnv*, jstring, jboolean*);
    static void JNICALL ReleaseStringUTFChars(JNIEnv*, jstring, const char*);
    static jsize JNICALL GetArrayLength(JNIEnv*, jarray);
    static void JNICALL GetByteArrayRegion(JNIEnv*, jbyteArray, jsize, jsize, jbyte*);
    static void JNICALL SetByteArrayRegion(JNIEnv*, jbyteArray, jsize, jsize, const jbyte*);

    JNINativeInterface_ table_{};
    Env env_{};
    std::vector<std::unique_ptr<FakeObject>> objects_;
    std::vector<std::unique_ptr<FakeClass>> classes_;
    std::multiset<const FakeObject*> localRefs_;
    std::map<const char*, jstring> chars_; // handed out, with their string
    std::vector<std::unique_ptr<char[]>> charBuffers_;
    std::string pending_;
    std::string fault_;
};

} // namespace fakejni
