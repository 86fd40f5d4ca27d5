#include "ModelFixtures.h"

#include <gtest/gtest.h>

namespace {

using fixtures::makeTemplate;
using Set = SymbolTemplateSet<float>;

Set setWithLevels(std::initializer_list<float> levels) {
    Set set;
    for (float blur : levels) set.add_template(makeTemplate(0, '0', 0, blur, 1));
    set.build_symbol_index();
    return set;
}

TEST(SymbolTemplateSet, ClosestBlurLevel) {
    // Levels in any file order come out ascending and distinct.
    Set set = setWithLevels({3.0f, 1.0f, 2.0f, 1.0f});
    ASSERT_EQ(set.get_blurs(), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    const struct {
        float blur;
        bool exact;
        int index;
    } cases[] = {
        {2.5f, false, 2}, // a tie goes up
        {2.4f, false, 1}, {0.5f, false, 0},        {7.0f, false, 2},
        {2.0f, true, 1},  {2.0f + 5e-6f, true, 1}, {2.1f, true, -1},
        {0.5f, true, -1}, {7.0f, true, -1},        {std::numeric_limits<float>::quiet_NaN(), true, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(set.find_closest_blur_index(c.blur, c.exact), c.index)
            << c.blur << (c.exact ? " exact" : "");

    Set empty;
    empty.build_symbol_index();
    EXPECT_EQ(empty.find_closest_blur_index(1.0f, false), -1);
    EXPECT_EQ(empty.find_closest_blur_index(1.0f, true), -1);
}

TEST(SymbolTemplateSet, SymbolIndex) {
    Set set;
    set.add_template(makeTemplate(5, '5', 0, 1.0f, 2)); // 0
    set.add_template(makeTemplate(5, '5', 0, 2.0f, 2)); // 1
    set.add_template(makeTemplate(7, '7', 0, 1.0f, 2)); // 2
    set.add_template(makeTemplate(5, '5', 0, 1.0f, 2)); // 3: same code and level as 0
    const auto& t = set.get_templates();

    // The index is built on the first lookup; the later duplicate wins.
    EXPECT_EQ(set.get_symbol_template(5), &t[3]);
    EXPECT_EQ(set.get_symbol_template(7), &t[2]);
    EXPECT_EQ(set.get_symbol_template(5, 1), &t[1]);
    set.select_blur_index(1);
    EXPECT_EQ(set.get_symbol_template(5), &t[1]);
    // An absent code, and a level past the list, give the first template.
    EXPECT_EQ(set.get_symbol_template(7), &t[0]);
    EXPECT_EQ(set.get_symbol_template(5, 9), &t[0]);
}

TEST(SymbolTemplateSet, RebuiltIndexForgetsTemplatesThatAreGone) {
    Set big;
    for (int code = 0; code < 6; ++code) big.add_template(makeTemplate(code, char('0' + code), 0, 1.0f, 1));
    big.build_symbol_index();
    Set small;
    small.add_template(makeTemplate(4, '4', 0, 1.0f, 1));
    std::istringstream in(fixtures::saveSet(small));
    ASSERT_TRUE(big.load(in));
    big.build_symbol_index();
    EXPECT_EQ(big.get_symbol_template(5), &big.get_templates()[0]);
    EXPECT_EQ(big.get_symbol_template(4)->get_symbol_id(), 4);
}

TEST(SymbolTemplateSet, SetFitSigmasReachesEveryTemplate) {
    Set set;
    set.add_template(makeTemplate(1, '1', 0, 1.0f, 2));
    set.add_template(makeTemplate(2, '2', 0, 1.0f, 2));
    // Seen through the prior: with a tiny gain sigma a fit to a scaled copy
    // of the mean keeps the gain near 1 on both templates.
    set.set_fit_sigmas(1e-4f, 1000.0f);
    for (int code = 1; code <= 2; ++code) {
        SymbolTemplate<float>* t = set.get_symbol_template(unsigned(code));
        std::vector<float> s = {t->get_mean()[0] * 2.0f, t->get_mean()[1] * 2.0f};
        KiroImageView<float> view(2, 1, 2, s.data());
        SymbolTemplate<float>::FitResult r;
        t->fit_signal(view, 0.0f, 1.0f, r, false);
        EXPECT_NEAR(r.a, 1.0f, 1e-3f);
    }
}

TEST(SymbolTemplate, Name) {
    const struct {
        char symbol;
        int encoding;
        const char* name;
    } cases[] = {{'3', 1, "3b"}, {'7', 0, "7a"}, {'7', 1, "7b"},
                 {'7', 2, "7c"}, {'3', 5, "3 "}, {'S', -1, "S "}};
    for (const auto& c : cases)
        EXPECT_EQ(SymbolTemplate<float>(0, c.symbol, c.encoding, 1.0f, 0, 0, 0).get_name(), c.name);
}

} // namespace
