/*
 * Checks the project label, a 172-byte record kept in the database file DBLABEL, both through
 * ReadProjectLabel and WriteProjectLabel and as raw bytes. Some tests write a label and inspect
 * its bytes, while others build a record by hand and read it back, which pins the layout for files
 * that already exist. Passwords go in through SetLabelPassword and are compared by
 * PasswordMatches, using the salt and round count stored beside the hash. The last test covers
 * another database file, the hierarchy stack.
 */
#include <QtEndian>

#include "main/project/project_label.h"
#include "main/project/tests/project_fixture.h"

namespace oxl::main::testing {
namespace {

using LabelTest = ProjectTest;

// SHA-256 yields 32 bytes per PBKDF2 block and the blocks are independent, so asking for 32 bytes
// must give exactly the first half of the 64-byte result.
TEST(Pbkdf2, MatchesThePublishedSha256Vector) {
    // PBKDF2-HMAC-SHA256("passwd", "salt", 1): the first 32 bytes of the published 64-byte result.
    EXPECT_EQ(Pbkdf2HmacSha256("passwd", "salt", 1, 32).toHex(),
              QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"));
}

QByteArray storedLabel() {
    const int32_t id = OM_FindName(DB_FileMap(), "DBLABEL");
    // This cannot be an ASSERT, which needs a function returning void. After a failure here the
    // code below still runs.
    EXPECT_GT(id, 0);
    QByteArray bytes(F_GetLength(id), '\0');
    F_Seek(id, 0, 0);
    F_Read(id, bytes.data(), int32_t(bytes.size()));
    return bytes;
}

TEST_F(LabelTest, ADatabaseWithoutLabelGetsTheDefaultOne) {
    DB_DiscardDataBase();
    std::string h = "MAINHIER", p = "MAINPAGE";
    ASSERT_NE(DB_CreateDataBase("Untitled", h, p), 0);
    ProjectLabel label;
    // A value the default label does not have, so the 0 expected below proves that the read
    // overwrote it.
    label.PasswordFlag = 5;
    ReadProjectLabel(label);
    const QByteArray bytes = storedLabel();
    ASSERT_EQ(bytes.size(), 172);
    EXPECT_EQ(qFromLittleEndian<int32_t>(bytes.constData()), 0);
    // The text fields fill bytes 4 to 86 (4 + 83 = 87) and are blank, not zero, in a default
    // label.
    EXPECT_EQ(bytes.mid(4, 83), QByteArray(83, ' '));
    EXPECT_EQ(label.PasswordFlag, 0);
    EXPECT_EQ(label.Description, QString(25, u' '));
}

TEST_F(LabelTest, AWrittenLabelReadsBackPaddedAndCut) {
    ProjectLabel label;
    label.Description = QStringLiteral("Power supply");
    label.Revision = QStringLiteral("A revision text that is longer than its field");
    ASSERT_TRUE(WriteProjectLabel(label));
    ProjectLabel back;
    ReadProjectLabel(back);
    EXPECT_EQ(back.Description, FixedText(QStringLiteral("Power supply"), 25));
    // The field takes 25 characters, so the text is cut in the middle of "longer", after its "l".
    EXPECT_EQ(back.Revision, QStringLiteral("A revision text that is l"));
    EXPECT_EQ(storedLabel().size(), 172);
    // No second label file may remain under this name once the write is done.
    EXPECT_EQ(OM_FindName(DB_FileMap(), "DBLABEL.NEW"), 0);
}

TEST_F(LabelTest, ThePasswordIsStoredAsASaltedHashAndTheWholeTextCounts) {
    ProjectLabel label;
    label.PasswordFlag = -1;
    SetLabelPassword(label, QStringLiteral("  secret  "));
    ASSERT_TRUE(WriteProjectLabel(label));
    const QByteArray bytes = storedLabel();
    EXPECT_FALSE(bytes.contains("secret"));
    // These 8 bytes are where a clear text label keeps its password, so they must be blank once a
    // hash is stored.
    EXPECT_EQ(bytes.mid(4, 8), QByteArray(8, ' '));
    // A hashed label has 1 here, while the clear text record built further down has 0. The number
    // of rounds follows at offset 92.
    EXPECT_EQ(qFromLittleEndian<int32_t>(bytes.constData() + 88), 1);
    EXPECT_EQ(qFromLittleEndian<int32_t>(bytes.constData() + 92), 100000);

    ProjectLabel back;
    ReadProjectLabel(back);
    struct Case {
        const char* typed;
        bool matches;
    } cases[] = {{"secret", true},       {" secret ", true}, {"Secret", false},
                 {"secret more", false}, {"secre", false},   {"", false}};
    // Blanks around the password are dropped both when it is set and when it is typed, but case
    // and every remaining character count: "secre" and "secret more" both fail.
    for (const Case& c : cases)
        EXPECT_EQ(PasswordMatches(back, QString::fromLatin1(c.typed)), c.matches) << c.typed;

    // A second label with the same password has another salt.
    ProjectLabel other;
    SetLabelPassword(other, QStringLiteral("secret"));
    EXPECT_NE(other.Salt, back.Salt);
    EXPECT_NE(other.Hash, back.Hash);
}

// Labels hashed by earlier files (PBKDF2-HMAC-SHA256 of the Windows-1252 bytes, salt 00 01 ... 0F, 1000
// rounds; hashes from Python's hashlib): each opens with its password, and a typed letter without a byte
// never stands in for the "?" of a stored one.
TEST_F(LabelTest, AnEarlierFilesHashOpensWithItsPasswordAndNoLetterMatchesByConversion) {
    // The first password contains letters outside ASCII that Windows-1252 can encode, including
    // the euro sign. The second contains a real "?", the usual substitute when a letter has no
    // byte, so a lossy conversion of the typed text would wrongly match it.
    struct Case {
        const char* hash;
        QString right;
        QStringList wrong;
    } cases[] = {
        {"f80654158fd272212623733a445cc2497f52ce23b705e062b3567947ebb2a00e",
         QStringLiteral("Grüße€9"),
         {QStringLiteral("Grüße?9"), QStringLiteral("Grusse€9"), QStringLiteral("Grüße€")}},
        {"b528f26c6580e2f90ab4a1e5a4536261ed9d772d51059476aca0c1694ffb7b67",
         QStringLiteral("Ab?1"),
         {QStringLiteral("AbЖ1"), QStringLiteral("Ab回1"), QStringLiteral("Ab🔑1")}},
    };
    for (const Case& c : cases) {
        // Offsets: flag 0, text 4, hash marker 88, rounds 92, salt 96 to 111, hash 112 to 143.
        // Byte 87 and the tail from 144 stay zero.
        QByteArray stored(172, '\0');
        qToLittleEndian<int32_t>(-1, stored.data());
        stored.replace(4, 83, QByteArray(83, ' '));
        qToLittleEndian<int32_t>(1, stored.data() + 88);
        qToLittleEndian<int32_t>(1000, stored.data() + 92);
        for (int i = 0; i < 16; ++i) stored[96 + i] = char(i);
        stored.replace(112, 32, QByteArray::fromHex(c.hash));
        const int32_t existing = OM_FindName(DB_FileMap(), "DBLABEL");
        // The label already there has to go first, so that the name leads to the record built
        // here.
        if (existing > 0) OM_Delete(DB_FileMap(), existing);
        const int32_t id = F_CreateFile(0, "DBLABEL");
        ASSERT_GT(id, 0);
        ASSERT_EQ(F_Write(id, stored.constData(), 172), 172);
        ProjectLabel label;
        ReadProjectLabel(label);
        EXPECT_TRUE(PasswordMatches(label, c.right)) << c.right.toStdString();
        for (const QString& typed : c.wrong)
            EXPECT_FALSE(PasswordMatches(label, typed))
                << c.right.toStdString() << " by " << typed.toStdString();
    }
}

// The bytes from 87 on stay zero, so the record has neither hash marker nor salt, and the password
// is compared as text. Writing the label once turns it into a hash that still accepts the same
// password.
TEST_F(LabelTest, AClearTextLabelOfAnOlderToolIsCheckedAndThenStoredAsHash) {
    QByteArray old(172, '\0');
    qToLittleEndian<int32_t>(-1, old.data());
    old.replace(4, 8, "abc     ");
    old.replace(12, 75, QByteArray(75, ' '));
    const int32_t existing = OM_FindName(DB_FileMap(), "DBLABEL");
    if (existing > 0) OM_Delete(DB_FileMap(), existing);
    const int32_t id = F_CreateFile(0, "DBLABEL");
    F_Write(id, old.constData(), 172);
    ProjectLabel label;
    ReadProjectLabel(label);
    EXPECT_TRUE(PasswordMatches(label, QStringLiteral("abc")));
    EXPECT_FALSE(PasswordMatches(label, QStringLiteral("abc d")));
    ASSERT_TRUE(WriteProjectLabel(label));
    EXPECT_FALSE(storedLabel().contains("abc"));
    ProjectLabel back;
    ReadProjectLabel(back);
    EXPECT_TRUE(PasswordMatches(back, QStringLiteral("abc")));
}

// An entry takes 19 bytes: 38 bytes give 2 entries, 20 give 1 with the odd byte ignored, and an
// empty file gives none.
TEST_F(LabelTest, TheHierarchyStackCountsWholeEntriesAndIsEmptiedByReset) {
    struct Case {
        int length;
        size_t entries;
    } cases[] = {{38, 2}, {20, 1}, {0, 0}};
    for (const Case& c : cases) {
        const int32_t old = OM_FindName(DB_FileMap(), "HIERSTCK");
        if (old > 0) OM_Delete(DB_FileMap(), old);
        const int32_t id = F_CreateFile(0, "HIERSTCK");
        QByteArray bytes(c.length, ' ');
        // Without a whole entry there is no room for the id; the empty array must not be written
        // to.
        if (c.length >= 19) qToLittleEndian<int32_t>(7, bytes.data());
        F_Write(id, bytes.constData(), c.length);
        const auto stack = ReadHierStack();
        EXPECT_EQ(stack.size(), c.entries) << c.length;
        if (!stack.empty()) {
            EXPECT_EQ(stack.front().CompId, 7);
        }
    }
    ResetHierStackFile();
    EXPECT_EQ(F_GetLength(OM_FindName(DB_FileMap(), "HIERSTCK")), 0);
}

}  // namespace
}  // namespace oxl::main::testing
