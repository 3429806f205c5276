#include <gtest/gtest.h>

#include "platform/compat/codec.h"
#include "platform/compat/text_encoding.h"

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

// A file another program wrote in UTF-8 is read as UTF-8; anything else stays Windows-1252, so that "Prüf"
// never becomes "PrÃ¼f" and a Windows-1252 "ü" never a broken letter.
TEST(Codec, TextIsUtf8OnlyWhenValidUtf8BeyondAscii) {
    struct Case {
        QByteArray bytes;
        bool utf8;
        const char16_t* text;
    } cases[] = {
        {"PATH,Plain(", false, u"PATH,Plain("},
        {"Pr\xc3\xbc"
         "f",
         true, u"Pr\u00fcf"},
        {"Pr\xfc"
         "f",
         false, u"Pr\u00fcf"},
        {"\xd1\x81\xd1\x85\xd0\xb5\xd0\xbc\xd0\xb0-\xe5\x9b\x9e\xe8\xb7\xaf", true,
         u"\u0441\u0445\u0435\u043c\u0430-\u56de\u8def"},
        {"a\xf0\x9f\x98\x80", true, u"a\U0001F600"},
        {"\x80 \xb5V", false, u"\u20ac \u00b5V"},                  // euro sign and micro sign of Windows-1252
        {"ok \xc3", false, u"ok \u00c3"},                          // cut at the end
        {"\xc0\xaf", false, u"\u00c0\u00af"},                      // overlong form of "/"
        {"\xed\xa0\x80", false, u"\u00ed\u00a0\u20ac"},            // a surrogate half
        {"\xf4\x90\x80\x80", false, u"\u00f4\u0090\u20ac\u20ac"},  // beyond U+10FFFF
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isUtf8BeyondAscii(c.bytes), c.utf8) << c.bytes.toHex().toStdString();
        EXPECT_EQ(decodeText(c.bytes), QString::fromUtf16(c.text)) << c.bytes.toHex().toStdString();
        // Read in pieces, a letter cut between two of them still counts as one.
        for (qsizetype cut = 0; cut <= c.bytes.size(); ++cut) {
            Utf8Scan scan;
            scan.feed(QByteArrayView(c.bytes).first(cut));
            scan.feed(QByteArrayView(c.bytes).sliced(cut));
            EXPECT_EQ(scan.utf8BeyondAscii(), c.utf8) << c.bytes.toHex().toStdString() << " cut at " << cut;
        }
    }
}
