#pragma once
// A Java string's modified UTF-8 characters, held for as long as the object
// lives (JNI code only).

#include <jni.h>

namespace vexo::jni {

// The modified UTF-8 characters of a Java string for as long as this object
// lives. A null string reads as the empty string.
class JavaChars {
public:
    JavaChars(JNIEnv* env, jstring string)
        : env_(env), string_(string), chars_(string ? env->GetStringUTFChars(string, nullptr) : nullptr) {}
    JavaChars(const JavaChars&) = delete;
    JavaChars& operator=(const JavaChars&) = delete;
    ~JavaChars() {
        if (chars_) env_->ReleaseStringUTFChars(string_, chars_);
    }

    // The string exists but its characters could not be had (an
    // OutOfMemoryError is pending).
    bool failed() const { return string_ && !chars_; }
    const char* get() const { return chars_ ? chars_ : ""; }

private:
    JNIEnv* env_;
    jstring string_;
    const char* chars_;
};

} // namespace vexo::jni
