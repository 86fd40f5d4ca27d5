/*
 * Fills a JNI function table with static functions that work on plain C++ objects, so native code
 * taking a JNIEnv can run without a Java VM. Handles are the addresses of FakeObjects cast to JNI
 * types, and each table function finds its FakeJvm again from the env. Misuse is kept as a text by
 * faultOnce, and the call then returns null, 0 or nothing. References and string characters handed
 * to native code stay in localRefs_ and chars_ until the matching Delete or Release call, so what
 * is left there was not given back.
 */
#include "FakeJni.h"

#include <cstring>

namespace fakejni {

// A JNI function that the native code starts to use needs its line here. env_ ends up holding
// pointers into this object, so the FakeJvm must stay at its address while the env is in use.
FakeJvm::FakeJvm() {
    table_.DeleteLocalRef = DeleteLocalRef;
    table_.GetObjectClass = GetObjectClass;
    table_.GetFieldID = GetFieldID;
    table_.GetObjectField = GetObjectField;
    table_.SetObjectField = SetObjectField;
    table_.SetBooleanField = SetBooleanField;
    table_.SetIntField = SetIntField;
    table_.SetFloatField = SetFloatField;
    table_.NewStringUTF = NewStringUTF;
    table_.GetStringUTFChars = GetStringUTFChars;
    table_.ReleaseStringUTFChars = ReleaseStringUTFChars;
    table_.GetArrayLength = GetArrayLength;
    table_.GetByteArrayRegion = GetByteArrayRegion;
    table_.SetByteArrayRegion = SetByteArrayRegion;
    env_.env.functions = &table_;
    env_.jvm = this;
}

// objects_ owns the object through a pointer, so the handle outlives growth of the vector. The
// handle is not entered in localRefs_; DeleteLocalRef on it is a fault.
jbyteArray FakeJvm::newByteArray(std::vector<jbyte> bytes) {
    objects_.push_back(std::make_unique<FakeObject>(FakeObject::Kind::ByteArray));
    objects_.back()->bytes = std::move(bytes);
    return reinterpret_cast<jbyteArray>(objects_.back().get());
}

jstring FakeJvm::newString(const std::string& text) {
    objects_.push_back(std::make_unique<FakeObject>(FakeObject::Kind::String));
    objects_.back()->text = text;
    return reinterpret_cast<jstring>(objects_.back().get());
}

// The addresses of these fields serve as jfieldIDs, so the list must not change once the class is
// defined.
const FakeClass* FakeJvm::defineClass(std::vector<FakeField> fields) {
    classes_.push_back(std::make_unique<FakeClass>());
    classes_.back()->fields = std::move(fields);
    return classes_.back().get();
}

jobject FakeJvm::newInstance(const FakeClass* type) {
    objects_.push_back(std::make_unique<FakeObject>(FakeObject::Kind::Instance));
    FakeObject& o = *objects_.back();
    o.type = type;
    // values runs parallel to the class's fields: index i in one belongs to index i in the other.
    o.values.assign(type->fields.size(), jvalue{});
    return reinterpret_cast<jobject>(&o);
}

// Bypasses the pending-exception and kind checks of the table functions. The caller must pick the
// jvalue member that fits the field's signature; an unknown name gives null.
jvalue* FakeJvm::field(jobject instance, const std::string& name) {
    FakeObject* o = object(instance);
    for (std::size_t i = 0; i < o->type->fields.size(); ++i)
        if (o->type->fields[i].name == name) return &o->values[i];
    return nullptr;
}

// Keeps the first fault, since later ones may merely follow from it.
void FakeJvm::faultOnce(const std::string& what) {
    if (fault_.empty()) fault_ = what;
}

// After a failed GetFieldID, for example, SetIntField records "SetIntField called with
// NoSuchFieldError pending" and does nothing.
bool FakeJvm::callable(const char* function) {
    if (pending_.empty()) return true;
    faultOnce(std::string(function) + " called with " + pending_ + " pending");
    return false;
}

// The kind is read through the handle, so a handle that is not null must point to a FakeObject. A
// null result means the fault is already recorded.
FakeObject* FakeJvm::expect(jobject o, FakeObject::Kind kind, const char* function) {
    if (o == nullptr) {
        faultOnce(std::string(function) + " given null");
        return nullptr;
    }
    FakeObject* f = object(o);
    if (f->kind != kind) {
        faultOnce(std::string(function) + " given an object of the wrong kind");
        return nullptr;
    }
    return f;
}

jobject FakeJvm::localRef(FakeObject* o) {
    localRefs_.insert(o);
    return reinterpret_cast<jobject>(o);
}

// Has no callable() check, because JNI allows this call while an exception is pending.
void JNICALL FakeJvm::DeleteLocalRef(JNIEnv* env, jobject o) {
    FakeJvm& jvm = of(env);
    if (o == nullptr) return;
    const auto it = jvm.localRefs_.find(object(o));
    if (it == jvm.localRefs_.end()) return jvm.faultOnce("DeleteLocalRef of a reference that is not live");
    jvm.localRefs_.erase(it);
}

jclass JNICALL FakeJvm::GetObjectClass(JNIEnv* env, jobject o) {
    FakeJvm& jvm = of(env);
    if (!jvm.callable("GetObjectClass")) return nullptr;
    FakeObject* f = jvm.expect(o, FakeObject::Kind::Instance, "GetObjectClass");
    if (!f) return nullptr;
    // The class reference counts as a local one too, and native code has to delete it like others.
    return reinterpret_cast<jclass>(jvm.localRef(const_cast<FakeObject*>(&f->type->self)));
}

jfieldID JNICALL FakeJvm::GetFieldID(JNIEnv* env, jclass c, const char* name, const char* signature) {
    FakeJvm& jvm = of(env);
    if (!jvm.callable("GetFieldID")) return nullptr;
    FakeObject* f = jvm.expect(c, FakeObject::Kind::Class, "GetFieldID");
    if (!f || !name || !signature) return nullptr;
    for (const auto& type : jvm.classes_) {
        if (&type->self != f) continue;
        for (const FakeField& field : type->fields)
            if (field.name == name && field.signature == signature)
                return reinterpret_cast<jfieldID>(const_cast<FakeField*>(&field));
    }
    // A field declared "I" but asked for as "J" ends here just like an unknown name; the checked
    // calls that follow are then faults.
    jvm.pending_ = "NoSuchFieldError";
    return nullptr;
}

// The index of field id in the instance's class, or -1 (a fault).
static int fieldIndex(const FakeObject& o, jfieldID id) {
    // Compares addresses, so the ID of a field with the same name in another class is not found.
    for (std::size_t i = 0; i < o.type->fields.size(); ++i)
        if (reinterpret_cast<jfieldID>(const_cast<FakeField*>(&o.type->fields[i])) == id) return int(i);
    return -1;
}

jobject JNICALL FakeJvm::GetObjectField(JNIEnv* env, jobject o, jfieldID id) {
    FakeJvm& jvm = of(env);
    if (!jvm.callable("GetObjectField")) return nullptr;
    FakeObject* f = jvm.expect(o, FakeObject::Kind::Instance, "GetObjectField");
    if (!f) return nullptr;
    const int i = fieldIndex(*f, id);
    // The index is tested first because it then subscripts fields. 'L' admits a field of any
    // class, while an array's signature starts with '[' and is refused.
    if (i < 0 || f->type->fields[i].signature[0] != 'L') {
        jvm.faultOnce("GetObjectField with a field of another class or type");
        return nullptr;
    }
    FakeObject* value = reinterpret_cast<FakeObject*>(f->values[i].l);
    // Each read of a non-null field hands out a reference to delete; a null field hands out none.
    return value ? jvm.localRef(value) : nullptr;
}

// Common path of the typed setters, which pass their JNI type letter. A refused call leaves the
// old value in place.
void FakeJvm::setField(jobject instance, jfieldID id, char signature, jvalue value, const char* function) {
    if (!callable(function)) return;
    FakeObject* f = expect(instance, FakeObject::Kind::Instance, function);
    if (!f) return;
    const int i = fieldIndex(*f, id);
    if (i < 0 || f->type->fields[i].signature[0] != signature) {
        faultOnce(std::string(function) + " with a field of another class or type");
        return;
    }
    f->values[i] = value;
}

void JNICALL FakeJvm::SetObjectField(JNIEnv* env, jobject o, jfieldID id, jobject value) {
    jvalue v{};
    v.l = value;
    of(env).setField(o, id, 'L', v, "SetObjectField");
}

void JNICALL FakeJvm::SetBooleanField(JNIEnv* env, jobject o, jfieldID id, jboolean value) {
    jvalue v{};
    v.z = value;
    of(env).setField(o, id, 'Z', v, "SetBooleanField");
}

void JNICALL FakeJvm::SetIntField(JNIEnv* env, jobject o, jfieldID id, jint value) {
    jvalue v{};
    v.i = value;
    of(env).setField(o, id, 'I', v, "SetIntField");
}

void JNICALL FakeJvm::SetFloatField(JNIEnv* env, jobject o, jfieldID id, jfloat value) {
    jvalue v{};
    v.f = value;
    of(env).setField(o, id, 'F', v, "SetFloatField");
}

jstring JNICALL FakeJvm::NewStringUTF(JNIEnv* env, const char* text) {
    FakeJvm& jvm = of(env);
    if (!jvm.callable("NewStringUTF")) return nullptr;
    if (!text) return nullptr;
    if (jvm.failNewString) {
        jvm.pending_ = "OutOfMemoryError";
        return nullptr;
    }
    // Without the cast, a byte such as 0xC3 would be negative where char is signed and would slip
    // past the comparison.
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) jvm.faultOnce("NewStringUTF given a non-ASCII barcode");
    jstring s = jvm.newString(text);
    return static_cast<jstring>(jvm.localRef(object(s)));
}

const char* JNICALL FakeJvm::GetStringUTFChars(JNIEnv* env, jstring s, jboolean* isCopy) {
    FakeJvm& jvm = of(env);
    if (!jvm.callable("GetStringUTFChars")) return nullptr;
    FakeObject* f = jvm.expect(s, FakeObject::Kind::String, "GetStringUTFChars");
    if (!f) return nullptr;
    if (jvm.failStringChars) {
        jvm.pending_ = "OutOfMemoryError";
        return nullptr;
    }
    // Each call gets its own buffer, so its address can be the key in chars_. Release drops just
    // that key and leaves the buffer in charBuffers_, so a later call cannot get the same address
    // and hide a stale release.
    auto buffer = std::make_unique<char[]>(f->text.size() + 1);
    std::memcpy(buffer.get(), f->text.c_str(), f->text.size() + 1);
    const char* chars = buffer.get();
    jvm.charBuffers_.push_back(std::move(buffer));
    jvm.chars_[chars] = s;
    if (isCopy) *isCopy = JNI_TRUE;
    return chars;
}

// Also allowed with an exception pending. A second release of the same characters is a fault, as
// the first removed their entry.
void JNICALL FakeJvm::ReleaseStringUTFChars(JNIEnv* env, jstring s, const char* chars) {
    FakeJvm& jvm = of(env);
    const auto it = jvm.chars_.find(chars);
    if (it == jvm.chars_.end() || it->second != s)
        return jvm.faultOnce("ReleaseStringUTFChars of characters not handed out for that string");
    jvm.chars_.erase(it);
}

jsize JNICALL FakeJvm::GetArrayLength(JNIEnv* env, jarray a) {
    FakeJvm& jvm = of(env);
    if (!jvm.callable("GetArrayLength")) return 0;
    FakeObject* f = jvm.expect(a, FakeObject::Kind::ByteArray, "GetArrayLength");
    return f ? jsize(f->bytes.size()) : 0;
}

void JNICALL FakeJvm::GetByteArrayRegion(JNIEnv* env, jbyteArray a, jsize start, jsize length, jbyte* out) {
    FakeJvm& jvm = of(env);
    if (!jvm.callable("GetByteArrayRegion")) return;
    FakeObject* f = jvm.expect(a, FakeObject::Kind::ByteArray, "GetByteArrayRegion");
    if (!f) return;
    // Negatives are ruled out before the casts, which would make them huge, and adding as size_t
    // avoids jsize overflow. With 10 bytes, start 8 and length 2 pass, length 3 makes 11 and
    // fails.
    if (start < 0 || length < 0 || std::size_t(start) + std::size_t(length) > f->bytes.size())
        return jvm.faultOnce("GetByteArrayRegion outside the array");
    // An empty region may come with null pointers, which memcpy must not be given even for zero
    // bytes.
    if (length > 0) std::memcpy(out, f->bytes.data() + start, std::size_t(length));
}

void JNICALL FakeJvm::SetByteArrayRegion(JNIEnv* env, jbyteArray a, jsize start, jsize length,
                                         const jbyte* in) {
    FakeJvm& jvm = of(env);
    if (!jvm.callable("SetByteArrayRegion")) return;
    FakeObject* f = jvm.expect(a, FakeObject::Kind::ByteArray, "SetByteArrayRegion");
    if (!f) return;
    // Checked before any byte is copied, so a refused region leaves the array unchanged.
    if (start < 0 || length < 0 || std::size_t(start) + std::size_t(length) > f->bytes.size())
        return jvm.faultOnce("SetByteArrayRegion outside the array");
    if (length > 0) std::memcpy(f->bytes.data() + start, in, std::size_t(length));
}

} // namespace fakejni
