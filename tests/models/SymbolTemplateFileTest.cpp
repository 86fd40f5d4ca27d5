/*
 * Tests reading and writing sets of symbol templates as binary records: a count, then for each
 * template its header, means, precision matrix and one distribution per sample. Some inputs come
 * from saving fixture templates; others are put together by hand from countRecord and
 * templateRecord, so that counts and sizes can disagree with the data that follows. A symbol set
 * and a guard set sit one after the other in a stream, so load must stop exactly at the end of its
 * own set. A failed load leaves the set empty.
 */
#include "ModelFixtures.h"

#include "models/ModelFileWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using fixtures::makeTemplate;
using Set = SymbolTemplateSet<float>;
using Template = SymbolTemplate<float>;

// A template record of n samples with plain values, written by hand.
std::string templateRecord(int id, uint32_t n, float meanValue) {
    // The first 13 bytes hold id, symbol, encoding and blur, the next 4 the sample count and 8
    // more the paddings; with n = 0 the record is this 25-byte header alone. The matrix takes n *
    // n floats, so n = 2 gives 2 means and 4 matrix entries.
    std::ostringstream out;
    ModelFileWriter w(out);
    w.write_i32(id);
    w.write_byte('x');
    w.write_i32(1);
    w.write_f32(1.5f);
    w.write_u32(n);
    w.write_i32(2);
    w.write_i32(3);
    for (uint32_t i = 0; i < n; ++i) w.write_f32(meanValue);
    for (uint32_t i = 0; i < n * n; ++i) w.write_f32(1.0f);
    for (uint32_t i = 0; i < n; ++i) {
        w.write_i32(4);
        w.write_i32(4);
        w.write_u32(1);
        w.write_f32(0.0f);
        w.write_f32(255.0f);
        w.write_f32(255.0f);
        w.write_f32(1.0f);
    }
    return out.str();
}

std::string countRecord(uint32_t count) {
    std::ostringstream out;
    ModelFileWriter(out).write_u32(count);
    return out.str();
}

void expectSameTemplate(const Template& a, const Template& b) {
    EXPECT_EQ(a.get_symbol_id(), b.get_symbol_id());
    EXPECT_EQ(a.get_symbol(), b.get_symbol());
    EXPECT_EQ(a.get_encoding(), b.get_encoding());
    EXPECT_EQ(a.get_blur(), b.get_blur());
    EXPECT_EQ(a.get_left_padding(), b.get_left_padding());
    EXPECT_EQ(a.get_right_padding(), b.get_right_padding());
    const unsigned n = a.get_n_samples();
    // Fatal, since n bounds the indexing of b below; it ends only this helper, and the calling
    // test goes on.
    ASSERT_EQ(n, b.get_n_samples());
    for (unsigned i = 0; i < n; ++i) EXPECT_EQ(a.get_mean()[i], b.get_mean()[i]);
    for (unsigned i = 0; i < n * n; ++i) EXPECT_EQ(a.get_precision()[i], b.get_precision()[i]);
    for (unsigned i = 0; i < n; ++i) {
        const auto& da = a.get_distributions()[i];
        const auto& db = b.get_distributions()[i];
        ASSERT_EQ(da.get_n_bins(), db.get_n_bins());
        EXPECT_EQ(da.min, db.min);
        EXPECT_EQ(da.max, db.max);
        EXPECT_EQ(da.bin_width, db.bin_width);
        // Bins are turned into probabilities on saving and back into logarithms on loading, so
        // they can differ in the last digits where the other fields must match exactly.
        for (unsigned k = 0; k < da.get_n_bins(); ++k) EXPECT_NEAR(da[k], db[k], 1e-5f);
    }
}

TEST(SymbolTemplateSet, SaveLoadRoundTrip) {
    Set original;
    original.add_template(makeTemplate(3, '3', 0, 1.0f, 5));
    original.add_template(makeTemplate(14, '3', 1, 1.0f, 5));
    original.add_template(makeTemplate(10, 'S', 3, 2.5f, 4));
    const std::string bytes = fixtures::saveSet(original);

    std::istringstream in(bytes + "trailing bytes are not read");
    Set loaded;
    ASSERT_TRUE(loaded.load(in));
    // The position must be exact because a guard set can follow in the same stream; reading ahead
    // would lose its first bytes.
    EXPECT_EQ(in.tellg(), std::streamoff(bytes.size()));
    ASSERT_EQ(loaded.get_n_templates(), 3u);
    for (unsigned i = 0; i < 3; ++i)
        expectSameTemplate(loaded.get_templates()[i], original.get_templates()[i]);

    // Templates of one length share a solver; the set owns one per length.
    const auto& t = loaded.get_templates();
    EXPECT_NE(t[0].get_solver(), nullptr);
    EXPECT_EQ(t[0].get_solver(), t[1].get_solver());
    EXPECT_NE(t[0].get_solver(), t[2].get_solver());
    EXPECT_EQ(t[2].get_solver()->N, 4u);

    // Saving what was loaded gives a file of the same layout.
    EXPECT_EQ(fixtures::saveSet(loaded).size(), bytes.size());
}

TEST(SymbolTemplateSet, Counts) {
    {
        std::istringstream in(countRecord(0));
        Set set;
        ASSERT_TRUE(set.load(in));
        EXPECT_EQ(set.get_n_templates(), 0u);
        EXPECT_TRUE(set.get_templates().empty());
        // Null stands for an empty set; with templates present an unknown code gives the first
        // one.
        EXPECT_EQ(set.get_symbol_template(3), nullptr);
    }
    {
        // A count above 65535 reads 65535 templates; what follows is not read.
        std::string bytes = countRecord(70000);
        // Without samples a record is its 25-byte header, so 65535 of them stay near 1.6 MB.
        const std::string empty = templateRecord(7, 0, 0.0f);
        for (int i = 0; i < 65535; ++i) bytes += empty;
        bytes += templateRecord(8, 0, 0.0f);
        std::istringstream in(bytes);
        Set set;
        ASSERT_TRUE(set.load(in));
        EXPECT_EQ(set.get_n_templates(), 65535u);
        EXPECT_EQ(set.get_templates().size(), 65535u);
        // The file has 4 + 65536 * 25 = 1638404 bytes and reading must stop 25 short of that, at
        // 1638379, before the record with id 8.
        EXPECT_EQ(in.tellg(), std::streamoff(bytes.size() - empty.size()));
    }
}

TEST(SymbolTemplate, ArraysAreKeptForTheSameLengthAndRemadeForAnother) {
    Template t(1, 'a', 0, 1.0f, 4, 0, 0);
    // This address is compared after a load of equal length; it may no longer be valid once the
    // load of 2 samples has remade the arrays.
    const float* before = t.get_mean();
    std::istringstream same(templateRecord(5, 4, 9.0f));
    ASSERT_TRUE(t.load(same));
    EXPECT_EQ(t.get_mean(), before);
    EXPECT_EQ(t.get_mean()[3], 9.0f);
    EXPECT_EQ(t.get_symbol_id(), 5);
    EXPECT_EQ(t.get_encoding(), 1);
    EXPECT_EQ(t.get_blur(), 1.5f);
    EXPECT_EQ(t.get_left_padding(), 2);
    EXPECT_EQ(t.get_right_padding(), 3);

    std::istringstream other(templateRecord(6, 2, 7.0f));
    ASSERT_TRUE(t.load(other));
    EXPECT_EQ(t.get_n_samples(), 2u);
    EXPECT_EQ(t.get_distributions().size(), 2u);
    EXPECT_EQ(t.get_mean()[1], 7.0f);

    // Templates are values: a copy owns its own arrays.
    Template copy = t;
    copy.get_mean()[0] = -1.0f;
    EXPECT_EQ(t.get_mean()[0], 7.0f);
}

TEST(SymbolTemplateSet, WholeFileInFileOrder) {
    std::istringstream in(fixtures::smallTemplateFile());
    Set symbols, guards;
    ASSERT_TRUE(fixtures::loadTemplateFile(in, symbols, guards));
    EXPECT_EQ(symbols.get_n_templates(), 2u);
    EXPECT_EQ(guards.get_n_templates(), 1u);
    EXPECT_EQ(guards.get_templates()[0].get_symbol(), 'L');
}

TEST(SymbolTemplateSet, StreamsThatCannotSeekLoadTheSame) {
    const std::string bytes = fixtures::smallTemplateFile();
    // PipeBuffer does not override seeking, so the stream cannot tell its position or how many
    // bytes are left, and the reader has to manage without them.
    fixtures::PipeBuffer pipe(bytes);
    std::istream in(&pipe);
    Set symbols, guards;
    ASSERT_TRUE(fixtures::loadTemplateFile(in, symbols, guards));
    std::istringstream seekable(bytes);
    Set symbols2, guards2;
    ASSERT_TRUE(fixtures::loadTemplateFile(seekable, symbols2, guards2));
    ASSERT_EQ(symbols.get_n_templates(), 2u);
    for (unsigned i = 0; i < 2; ++i)
        expectSameTemplate(symbols.get_templates()[i], symbols2.get_templates()[i]);
    expectSameTemplate(guards.get_templates()[0], guards2.get_templates()[0]);
}

TEST(SymbolTemplateSet, SizesTheFileCannotHoldAreRefusedBeforeAllocating) {
    // The first case takes the 13 header bytes before the sample count and puts 65535 there, with
    // 64 zero bytes behind; the others announce 65535 and 2 templates but carry one.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        // 65535 samples ask for 16 GiB of precision matrix.
        {"huge template",
         countRecord(1) + templateRecord(1, 0, 0).substr(0, 13) + countRecord(65535) + std::string(64, '\0')},
        {"huge count", countRecord(65535) + templateRecord(1, 2, 0)},
        {"cut template", countRecord(2) + templateRecord(1, 2, 0)},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.bytes);
        Set set;
        std::string error;
        EXPECT_FALSE(set.load(in, &error)) << c.what;
        EXPECT_NE(error.find("template"), std::string::npos) << error;
        EXPECT_EQ(set.get_n_templates(), 0u) << c.what;
        EXPECT_TRUE(set.get_templates().empty()) << c.what;

        // Without a size to check against, memory grows only with the data.
        fixtures::PipeBuffer pipe(c.bytes);
        std::istream piped(&pipe);
        EXPECT_FALSE(set.load(piped)) << c.what;
        EXPECT_TRUE(set.get_templates().empty()) << c.what;
    }
}

TEST(SymbolTemplateSet, UnreadableStream) {
    // A directory either fails to open or opens and fails on the first read, depending on the
    // platform; in both cases the count cannot be read.
    std::ifstream directory(VEXO_BINARY_DIR, std::ios::binary);
    Set set;
    std::string error;
    EXPECT_FALSE(set.load(directory, &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
