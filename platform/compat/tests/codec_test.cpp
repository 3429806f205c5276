#include <gtest/gtest.h>

#include "platform/compat/codec.h"

using namespace oxl::compat;

TEST(Codec, EveryByteSurvivesRoundTrip) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    bool lossy = true;
    const QString text = fromAnsi(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(toAnsi(text, &lossy), all);
    EXPECT_FALSE(lossy);
}

TEST(Codec, KnownCharacters) {
    struct Case {
        unsigned char byte;
        char16_t ch;
    };
    const Case cases[] = {{0x80, AnsiChar128}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x9F, 0x0178},
                          {0xB5, 0x00B5},      {0xE6, 0x00E6}, {0xFF, 0x00FF}, {0x41, u'A'}};
    for (const auto& c : cases) {
        const QString s = fromAnsi(QByteArray(1, static_cast<char>(c.byte)));
        EXPECT_EQ(s.at(0).unicode(), c.ch) << int(c.byte);
        EXPECT_EQ(toAnsi(s), QByteArray(1, static_cast<char>(c.byte)));
    }
}

TEST(Codec, UnmappableCharacterBecomesQuestionMark) {
    bool lossy = false;
    EXPECT_EQ(toAnsi(u"a\u4E2Db", &lossy), QByteArray("a?b"));
    EXPECT_TRUE(lossy);
}

// What a name would lose in the design's 8-bit texts is named, each character once.
TEST(Codec, CharactersWithoutAByteAreNamedOnce) {
    struct Case {
        const char16_t* text;
        const char16_t* lost;
    } cases[] = {
        {u"Schaltung-\u00fc", u""},
        {u"\u00f8st\u00e9 \u20ac\u0178", u""},
        {u"\u041f\u0440\u043e\u0435\u043a\u0442 \u041f", u"\u041f\u0440\u043e\u0435\u043a\u0442"},
        {u"\u0141\u00f3d\u017a", u"\u0141\u017a"},
        {u"a\U0001F600b\U0001F600", u"\U0001F600"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(charactersWithoutByte(QStringView(c.text)), QString::fromUtf16(c.lost))
            << QString::fromUtf16(c.text).toStdString();
}
