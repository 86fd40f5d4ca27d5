// Reading and writing the blur model file: model records back to back up to
// the end of the file, with no count and no header.
#include "models/BlurDetector.h"

#include "models/ModelFileReader.h"
#include "models/ModelFileWriter.h"

#include <fstream>

namespace {

// End of file is kept apart from other failures because load() takes it as the normal stop between
// records, while readClassifier reports it as an error.
enum class NameRead { Complete, EndOfFile, Failed };

// Bytes up to a zero byte, which ends the name and is not part of it.
NameRead readName(ModelFileReader& reader, std::string& name) {
    name.clear();
    for (char c = 0;;) {
        if (!reader.read_byte(c)) return reader.at_end() ? NameRead::EndOfFile : NameRead::Failed;
        if (c == '\0') return NameRead::Complete;
        name.push_back(c);
    }
}

bool readClassifier(ModelFileReader& reader, BlurDetector::BlurModel& m) {
    const std::size_t D = std::size_t(m.n_features);
    if (!reader.read_i32(m.n_classes)) return false;
    if (m.n_classes <= 0) return reader.fail("classifier without classes");
    // Each class takes at least a one-byte name and D + 1 weights.
    if (!reader.fits(uint64_t(m.n_classes) * (1 + 4 * (uint64_t(D) + 1))))
        return reader.fail(std::to_string(m.n_classes) + " classes end past the end of the file");
    // Sized only after the check above, so a corrupt count is refused before it can ask for a huge
    // allocation. Three classes of 35 features need at least 3 · (1 + 4 · 36) = 435 bytes; even
    // the largest int32 counts keep that product below 2^64.
    m.class_names.resize(std::size_t(m.n_classes));
    for (std::string& className : m.class_names) {
        const NameRead r = readName(reader, className);
        if (r == NameRead::EndOfFile) return reader.fail("file ends inside a class name");
        if (r == NameRead::Failed) return reader.fail("read error");
    }
    m.class_weights.resize(std::size_t(m.n_classes));
    for (std::vector<float>& w : m.class_weights)
        if (!reader.read_floats(w, D + 1)) return false;
    return true;
}

// Features beyond the computed ones are accepted and their weights read in full, so that the next
// record starts at the right byte; detect_blur uses only as many weights as it gets features.
bool readRegression(ModelFileReader& reader, BlurDetector::BlurModel& m) {
    if (m.n_features < BlurDetector::numFeatures)
        return reader.fail("regression on " + std::to_string(m.n_features) + " features, fewer than the " +
                           std::to_string(BlurDetector::numFeatures) + " computed");
    return reader.read_f32(m.intercept) && reader.read_floats(m.weights, std::size_t(m.n_features));
}

// Everything of a record after its name.
bool readModelBody(ModelFileReader& reader, BlurDetector::BlurModel& m) {
    if (!reader.read_i32(m.model_type) || !reader.read_i32(m.n_features)) return false;
    // Must come before the casts to size_t, here and in readClassifier, which would turn a
    // negative count into a huge one.
    if (m.n_features < 0) return reader.fail("negative feature count");
    if (!reader.read_floats(m.feature_means, std::size_t(m.n_features))) return false;
    return m.is_classifier() ? readClassifier(reader, m) : readRegression(reader, m);
}

// Counts are written from their fields but arrays by their own length, so a mismatch would shift
// all that load() reads after it. A zero byte inside a name would end it early, and the rest would
// be read as the model type.
bool consistent(const BlurDetector::BlurModel& m) {
    if (m.name.find('\0') != std::string::npos || m.n_features < 0) return false;
    const std::size_t D = std::size_t(m.n_features);
    if (m.feature_means.size() != D) return false;
    if (!m.is_classifier()) return m.weights.size() == D;
    if (m.n_classes < 0 || m.class_names.size() != std::size_t(m.n_classes) ||
        m.class_weights.size() != std::size_t(m.n_classes))
        return false;
    for (const std::string& className : m.class_names)
        if (className.find('\0') != std::string::npos) return false;
    for (const std::vector<float>& w : m.class_weights)
        if (w.size() != D + 1) return false;
    return true;
}

} // namespace

bool BlurDetector::load(const char* path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        if (error) *error = "cannot be opened";
        return false;
    }
    return load(in, error);
}

bool BlurDetector::load(std::istream& in, std::string* error) {
    ModelFileReader reader(in);
    // Models gather here and reach the member map only once the whole stream has been read, so a
    // failure halfway changes nothing. When a name occurs twice, the later record wins.
    std::map<std::string, BlurModel> loaded;
    for (;;) {
        BlurModel m;
        const NameRead r = readName(reader, m.name);
        if (r == NameRead::EndOfFile) break; // also a file that ends inside a name
        if (r == NameRead::Failed || !readModelBody(reader, m)) {
            // readName records no message itself; a more exact one already set by the reader is
            // kept.
            if (!reader.failed()) reader.fail("read error");
            if (error) *error = "blur model '" + m.name + "': " + reader.error();
            return false;
        }
        loaded[m.name] = std::move(m);
    }
    for (auto& entry : loaded) models[entry.first] = std::move(entry.second);
    return true;
}

bool BlurDetector::save(std::ostream& out) const {
    // Checks all models before the first byte goes out, so a refusal writes nothing to the stream.
    for (const auto& entry : models)
        if (!consistent(entry.second)) return false;
    ModelFileWriter writer(out);
    for (const auto& entry : models) {
        const BlurModel& m = entry.second;
        writer.write_name(m.name);
        writer.write_i32(m.model_type);
        writer.write_i32(m.n_features);
        writer.write_floats(m.feature_means.data(), m.feature_means.size());
        // The order in both branches must mirror readClassifier and readRegression, since the file
        // has no field markers to recover by.
        if (m.is_classifier()) {
            writer.write_i32(m.n_classes);
            for (const std::string& className : m.class_names) writer.write_name(className);
            for (const std::vector<float>& w : m.class_weights) writer.write_floats(w.data(), w.size());
        } else {
            writer.write_f32(m.intercept);
            writer.write_floats(m.weights.data(), m.weights.size());
        }
    }
    return writer.good();
}

bool BlurDetector::save(const char* path) const {
    std::ofstream out(path, std::ios::binary);
    // The explicit flush brings out write errors still hidden in the buffer, which the destructor
    // would drop silently.
    return out.is_open() && save(out) && bool(out.flush());
}
