#include "platform/utf.h"
#include "tests/platformtexts.h"
#include "versioninfo/versioninfo.h"

#include <gtest/gtest.h>

namespace {

struct VersionCase
{
    const char16_t *version;
    const char16_t *shown;
};

void PrintTo(const VersionCase &c, std::ostream *out)
{
    *out << '"' << utf::toUtf8(c.version) << '"';
}

class FormatVersion : public testing::TestWithParam<VersionCase>
{ };

TEST_P(FormatVersion, ShowsThirdNumberBeforeSecond)
{
    EXPECT_EQ(FormatVersionText(GetParam().version), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
        Cases, FormatVersion,
        testing::Values(
                VersionCase{ u"1.1.0.13", u"1.0.00100013" },
                VersionCase{ u"0.0.0.0", u"0.0.00000000" },
                // Wider numbers are not cut; only five characters after the third dot count.
                VersionCase{ u"2.345.6.1234567", u"2.6.34512345" },
                VersionCase{ u" 7. +2.3.4", u"7.3.00200004" },
                VersionCase{ u"$A.x1F.0x10.-3", u"10.16.031-00003" },
                // A piece that cannot be read whole, or is empty, is 0.
                VersionCase{ u"1a.2..4", u"0.0.00200004" },
                // Without a third dot, the third number is empty and the fourth is read from
                // the start.
                VersionCase{ u"1.2.3", u"1.0.00200000" },
                // Without any dot every piece before the last is empty; the last is the first
                // five characters.
                VersionCase{ u"5", u"0.0.00000005" }, VersionCase{ u"", u"0.0.00000000" },
                // Beyond 32 bits a number is unreadable, in either base.
                VersionCase{ u"99999999999.1.2.3", u"0.2.00100003" },
                VersionCase{ u"$FFFFFFFFF.1.2.3", u"0.2.00100003" },
                VersionCase{ u"-2147483648.1.2.3", u"-2147483648.2.00100003" }),
        // The case's number and its version's letters and digits, dots as underscores.
        [](const testing::TestParamInfo<VersionCase> &p) {
            std::string name = "case" + std::to_string(p.index) + "_";
            for (const char16_t *c = p.param.version; *c; ++c) {
                if ((*c >= u'0' && *c <= u'9') || (*c >= u'A' && *c <= u'Z')
                    || (*c >= u'a' && *c <= u'z'))
                    name += char(*c);
                else if (*c == u'.')
                    name += '_';
            }
            return name;
        });

TEST(FileVersion, IsTheProjectVersion)
{
    EXPECT_EQ(utf::toUtf8(GetFileVersionText()), platformtexts::version);
}

} // namespace
