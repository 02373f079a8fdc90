// The [Mail] block of a task file: a record survives a write and a read;
// the reader's rules for the older SendLog key, AsZip without a zip password
// and ordinals outside their ranges; the writer's refusals, which leave the
// file as it was; recipients with their markers and attachment lists with
// quoted paths.
#include "mail/MailData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Crypt.h"
#include "platform/MemIniFile.h"

namespace {

// Every test reads and writes this one section.
constexpr std::wstring_view kSection = L"Mail";

// An INI file in memory only: the name is never written.
class TMailIni : public TMemIniFile {
public:
  TMailIni() : TMemIniFile(L"C:\\nowhere\\never-written.ini") {}
  // Writes each pair into the [Mail] section in the given order.
  void Set(std::initializer_list<std::pair<std::wstring, std::wstring>> Values) {
    for (const auto& [key, value] : Values) WriteString(kSection, key, value);
  }
};

std::string Shown(const std::wstring& S) { return testing::PrintToString(S); }

// Compares field by field, so a failure names the field that differs.
void ExpectSame(const TMailData& A, const TMailData& B) {
  EXPECT_EQ(A.SMTP, B.SMTP);
  EXPECT_EQ(A.Username, B.Username);
  EXPECT_EQ(A.Password, B.Password);
  EXPECT_EQ(A.Sender, B.Sender);
  EXPECT_EQ(A.ReplyTo, B.ReplyTo);
  EXPECT_EQ(A.Recipients, B.Recipients);
  EXPECT_EQ(A.Subject, B.Subject);
  EXPECT_EQ(A.Attachments, B.Attachments);
  EXPECT_EQ(A.CryptKey, B.CryptKey);
  EXPECT_EQ(A.Port, B.Port);
  EXPECT_EQ(A.SecureMode, B.SecureMode);
  EXPECT_EQ(A.LogMode, B.LogMode);
  EXPECT_EQ(A.ZipMode, B.ZipMode);
}

TEST(MailData, ARecordSurvivesAWriteAndARead) {
  std::wstring tenAttachments;
  // Exactly kMaxMailAttachments paths joined by commas, as "C:\Logs\f0.log,C:\Logs\f1.log,...",
  // with no comma before the first.
  for (int i = 0; i < kMaxMailAttachments; ++i)
    tenAttachments += (i ? L"," : L"") + (L"C:\\Logs\\f" + std::to_wstring(i) + L".log");
  struct TCase {
    const char* Name;
    TMailData Data;
  };
  // The cases cover the defaults and a record with every field set: a password with commas, blanks
  // and non-ASCII letters, recipients with each marker, and quoted attachment paths. They also
  // cover the attachment limit and a password of the largest length.
  const TCase cases[] = {
      {"the defaults", DefaultMailData()},
      {"everything set",
       {.SMTP = L"smtp.example.org",
        .Username = L"backup",
        .Password = L"s3cret, with blanks and \u00e4\u00f6\u00fc",
        .Sender = L"Backup robot",
        .ReplyTo = L"admin@example.org",
        .Recipients = L"a@example.org,#b@example.org,*c@example.org",
        .Subject = L"Backup %taskname% on %date%",
        .Attachments = L"C:\\Logs\\a.log,\"C:\\My Logs\\b.log\",\"C:\\Logs\\c,d.log\"",
        .CryptKey = "zip-key",
        .Port = 465,
        .SecureMode = stImplicit,
        .LogMode = mmError,
        .ZipMode = zmEncrypt}},
      {"ten attachments",
       {.Attachments = tenAttachments, .Port = 587, .SecureMode = stRequired, .LogMode = mmAlways, .ZipMode = zmYes}},
      {"a password of the longest length",
       {.Password = std::wstring(kMaxMailPasswordLength, L'p'),
        .CryptKey = std::string(kMaxMailPasswordLength, 'k'),
        .SecureMode = stExplicit,
        .ZipMode = zmEncrypt}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMailIni ini;
    WriteMailData(ini, kSection, c.Data);
    TMailData read;
    // Set beforehand so the test shows the reader overwrites the field rather than leaving the old
    // value.
    read.SMTP = L"left over";
    ReadMailData(ini, kSection, read);
    ExpectSame(read, c.Data);
    // Nothing secret stands in the file as typed.
    if (!c.Data.Password.empty()) {
      // The stored Password value must not contain the typed password anywhere.
      EXPECT_EQ(ini.ReadString(kSection, L"Password", L"").find(c.Data.Password), std::wstring::npos);
    }
  }
}

TEST(MailData, TheWriterStoresTheBlockInItsOrderWithoutTheOlderKeyAndPiecesWithTheirQuotes) {
  TMailIni ini;
  // Keys from an older block. The expected key list below shows that the writer drops SendLog, the
  // stray key and Attachment7 and writes the section afresh.
  ini.Set({{L"SendLog", L"1"}, {L"Stray", L"old"}, {L"Attachment7", L"C:\\old.log"}});
  TMailData data = DefaultMailData();
  data.SMTP = L"mail.example.org";
  data.LogMode = mmAlways;
  // Blanks around pieces are dropped and empty pieces skipped, so only two Attachment keys are
  // written; the quoted piece keeps its quotes in the file.
  data.Attachments = L" C:\\a.log , \"C:\\My Logs\\b, c.log\" ,, ";
  WriteMailData(ini, kSection, data);
  EXPECT_EQ(ini.ReadSection(kSection),
            (std::vector<std::wstring>{L"SMTP", L"Port", L"Username", L"Password", L"Sender", L"ReplyTo", L"Recipients",
                                       L"Subject", L"UseTLS", L"AttachLog", L"AsZip", L"Encrypt", L"Attachment0",
                                       L"Attachment1"}));
  // mmAlways is stored as AttachLog 1, and SendLog is not written.
  EXPECT_EQ(ini.ReadString(kSection, L"AttachLog", L""), L"1");
  EXPECT_EQ(ini.ReadString(kSection, L"Password", L"?"), L"") << "an empty password is an empty value";
  EXPECT_EQ(ini.ReadString(kSection, L"Attachment0", L""), L"C:\\a.log");
  EXPECT_EQ(ini.ReadString(kSection, L"Attachment1", L""), L"\"C:\\My Logs\\b, c.log\"")
      << "a comma inside quotes does not split the path";
  TMailData read;
  ReadMailData(ini, kSection, read);
  // Splitting the read list gives the quoted path back whole, comma included, without its quotes.
  EXPECT_EQ(SplitAttachments(read.Attachments), (std::vector<std::wstring>{L"C:\\a.log", L"C:\\My Logs\\b, c.log"}));
}

TEST(MailData, TheReaderAppliesTheOlderKeyTheZipRuleAndDefaultsForOrdinalsOutOfRange) {
  // The stored zip password is built with the same unscrambled key and length limit, so the reader
  // meets a non-empty Encrypt value it can decode.
  const std::string key = UnscrambleKey(ScrambledPasswordKey);
  const std::wstring storedKey = [&] {
    const std::string text = EncodePassword(key, "zip", kMaxMailPasswordLength, false);
    return std::wstring(text.begin(), text.end());
  }();
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::wstring, std::wstring>> Values;
    TSecTransfer Secure;
    TMailMode Log;
    TZipMode Zip;
  };
  // SendLog 1 gives mmAlways when AttachLog is missing, 0 or out of range, while AttachLog 2 wins
  // as mmError. AsZip 2 gives zmEncrypt only with a non-empty Encrypt value, else zmYes. Values
  // above range, negative or not numbers fall back to stNone, mmNone and zmNo.
  const TCase cases[] = {
      {"no section at all", {}, stNone, mmNone, zmNo},
      {"SendLog without AttachLog", {{L"SendLog", L"1"}}, stNone, mmAlways, zmNo},
      {"SendLog with AttachLog 0", {{L"SendLog", L"1"}, {L"AttachLog", L"0"}}, stNone, mmAlways, zmNo},
      {"AttachLog wins over SendLog", {{L"SendLog", L"1"}, {L"AttachLog", L"2"}}, stNone, mmError, zmNo},
      {"SendLog off", {{L"SendLog", L"0"}}, stNone, mmNone, zmNo},
      {"AsZip 2 without a zip password", {{L"AsZip", L"2"}}, stNone, mmNone, zmYes},
      {"AsZip 2 with an empty zip password", {{L"AsZip", L"2"}, {L"Encrypt", L""}}, stNone, mmNone, zmYes},
      {"AsZip 2 with a zip password", {{L"AsZip", L"2"}, {L"Encrypt", storedKey}}, stNone, mmNone, zmEncrypt},
      {"every ordinal at its top",
       {{L"UseTLS", L"3"}, {L"AttachLog", L"2"}, {L"AsZip", L"1"}},
       stImplicit,
       mmError,
       zmYes},
      {"UseTLS above its range", {{L"UseTLS", L"4"}}, stNone, mmNone, zmNo},
      {"negative ordinals", {{L"UseTLS", L"-1"}, {L"AttachLog", L"-2"}, {L"AsZip", L"-3"}}, stNone, mmNone, zmNo},
      {"AttachLog above its range, SendLog set", {{L"AttachLog", L"3"}, {L"SendLog", L"1"}}, stNone, mmAlways, zmNo},
      {"AsZip above its range", {{L"AsZip", L"3"}, {L"Encrypt", storedKey}}, stNone, mmNone, zmNo},
      {"no numbers", {{L"UseTLS", L"two"}, {L"AttachLog", L"x"}, {L"AsZip", L""}}, stNone, mmNone, zmNo},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMailIni ini;
    for (const auto& [k, v] : c.Values) ini.WriteString(kSection, k, v);
    TMailData read;
    ReadMailData(ini, kSection, read);
    EXPECT_EQ(read.SecureMode, c.Secure);
    EXPECT_EQ(read.LogMode, c.Log);
    EXPECT_EQ(read.ZipMode, c.Zip);
    // No case writes Port, so the default 25 must come back every time.
    EXPECT_EQ(read.Port, 25);
  }
}

TEST(MailData, TheReaderTakesTenAttachmentsAndSkipsGaps) {
  TMailIni ini;
  // Attachment1 and Attachment3 to Attachment8 are missing and skipped; Attachment10 lies beyond
  // the ten keys 0 to 9 and is not read.
  ini.Set({{L"Attachment0", L"a"}, {L"Attachment2", L"\"c d\""}, {L"Attachment9", L"j"}, {L"Attachment10", L"k"}});
  TMailData read;
  ReadMailData(ini, kSection, read);
  // The values join with commas as stored, the quoted one still quoted.
  EXPECT_EQ(read.Attachments, L"a,\"c d\",j");
}

TEST(MailData, TheWriterRefusesWhatItCouldNotStoreAndLeavesTheFileAsItWas) {
  std::wstring eleven;
  // kMaxMailAttachments + 1 names, one past the limit, so the message counts 11.
  for (int i = 0; i <= kMaxMailAttachments; ++i) eleven += (i ? L"," : L"") + std::to_wstring(i) + L".log";
  struct TCase {
    const char* Name;
    TMailData Data;
    std::wstring Message;  // a part of the error's text
  };
  // Each case must raise EMailDataError whose message contains the listed part.
  const TCase cases[] = {
      {"a password outside the code page", {.Password = L"pass\u0436word"}, L"Mail password"},
      {"a password too long", {.Password = std::wstring(kMaxMailPasswordLength + 1, L'p')}, L"too long"},
      {"a password too long in bytes",
       {.Password = std::wstring(kMaxMailPasswordLength, L'p') + L"\u00e4"},
       L"too long"},
      {"a zip password too long", {.CryptKey = std::string(kMaxMailPasswordLength + 1, 'k')}, L"Zip password"},
      {"eleven attachments", {.Attachments = eleven}, L"Too many attachments: 11"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMailIni ini;
    // Keys already in the file. After each refusal the section must hold just these two, so the
    // writer checks every limit before it writes anything.
    ini.Set({{L"SMTP", L"kept.example.org"}, {L"Attachment0", L"kept.log"}});
    try {
      WriteMailData(ini, kSection, c.Data);
      ADD_FAILURE() << "stored";
    } catch (const EMailDataError& e) {
      EXPECT_NE(e.Message().find(c.Message), std::wstring::npos) << Shown(e.Message());
    }
    EXPECT_EQ(ini.ReadSectionValues(kSection),
              (std::vector<std::wstring>{L"SMTP=kept.example.org", L"Attachment0=kept.log"}));
  }
  std::string ansi;
  // The check on its own gives pcNotAnsi for a character the code page lacks and pcTooLong one
  // past the limit. It gives pcOk for letters the code page has, with ansi then holding one byte
  // per letter.
  EXPECT_EQ(CheckMailPassword(L"pass\u0436word", ansi), pcNotAnsi);
  EXPECT_EQ(CheckMailPassword(std::wstring(kMaxMailPasswordLength + 1, L'p'), ansi), pcTooLong);
  EXPECT_EQ(CheckMailPassword(L"\u00e4\u00f6\u00fc\u00df", ansi), pcOk);
  EXPECT_EQ(ansi, "\xe4\xf6\xfc\xdf");
}

TEST(MailData, RecipientsKeepTheirMarkers) {
  struct TCase {
    std::wstring Text;
    std::vector<std::pair<std::wstring, TRecipientMark>> Entries;
    std::wstring Joined;
  };
  // A leading '#' gives rmOnError, a leading '*' rmNever and none rmAlways. Only the first
  // character counts as a marker, so "*#a" keeps the '#' in the address. Empty pieces are dropped,
  // so the joined text loses the extra commas.
  const TCase cases[] = {
      {L"a@x.org,#b@x.org,*c@x.org",
       {{L"a@x.org", rmAlways}, {L"b@x.org", rmOnError}, {L"c@x.org", rmNever}},
       L"a@x.org,#b@x.org,*c@x.org"},
      {L",,a@x.org,,#b@x.org,", {{L"a@x.org", rmAlways}, {L"b@x.org", rmOnError}}, L"a@x.org,#b@x.org"},
      {L"*#a@x.org", {{L"#a@x.org", rmNever}}, L"*#a@x.org"},
      {L"", {}, L""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Shown(c.Text));
    const std::vector<TMailRecipient> recipients = SplitRecipients(c.Text);
    ASSERT_EQ(recipients.size(), c.Entries.size());
    for (size_t i = 0; i < recipients.size(); ++i) {
      EXPECT_EQ(recipients[i].Address, c.Entries[i].first);
      EXPECT_EQ(recipients[i].Mark, c.Entries[i].second);
    }
    EXPECT_EQ(JoinRecipients(recipients), c.Joined);
  }
}

TEST(MailData, AttachmentListsQuotePathsWithBlanksCommasAndQuotes) {
  struct TCase {
    std::vector<std::wstring> Paths;
    std::wstring Text;
  };
  // A path with a blank, comma or quote is quoted, with its quotes doubled; splitting undoes this,
  // and an empty list joins to an empty text.
  const TCase cases[] = {
      {{L"C:\\a.log", L"C:\\b.log"}, L"C:\\a.log,C:\\b.log"},
      {{L"C:\\My Logs\\a.log"}, L"\"C:\\My Logs\\a.log\""},
      {{L"C:\\Logs\\a,b.log", L"x"}, L"\"C:\\Logs\\a,b.log\",x"},
      {{L"C:\\Say \"hi\".txt"}, L"\"C:\\Say \"\"hi\"\".txt\""},
      {{}, L""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Shown(c.Text));
    EXPECT_EQ(JoinAttachments(c.Paths), c.Text);
    EXPECT_EQ(SplitAttachments(c.Text), c.Paths);
  }
}

TEST(MailData, AddingAttachmentsStopsAtTenAndCountsWhatWasLeftOut) {
  struct TCase {
    int Before, Chosen, LeftOut;
  };
  // Each case is {Before, Chosen, LeftOut}: 8 + 5 leaves room for 2, so 3 are left out; 10 + 1
  // leaves out 1; 0 + 12 leaves out 2.
  const TCase cases[] = {{0, 3, 0}, {8, 2, 0}, {8, 5, 3}, {10, 1, 1}, {0, 12, 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Before << " + " << c.Chosen);
    std::vector<std::wstring> list(static_cast<size_t>(c.Before), L"old");
    std::vector<std::wstring> chosen;
    for (int i = 0; i < c.Chosen; ++i) chosen.push_back(L"new" + std::to_wstring(i));
    EXPECT_EQ(AddAttachments(list, chosen), c.LeftOut);
    // The list never grows beyond kMaxMailAttachments.
    EXPECT_EQ(static_cast<int>(list.size()), std::min(c.Before + c.Chosen, kMaxMailAttachments));
    // When any chosen file went in, the first chosen one directly follows the old entries.
    if (c.Chosen > c.LeftOut) {
      EXPECT_EQ(list[static_cast<size_t>(c.Before)], L"new0") << "the first chosen go in";
    }
  }
  // The arguments are (attached, chosen).
  EXPECT_EQ(AttachmentsLeftOutText(2, 5),
            L"Only 2 of the 5 chosen files were attached: the maximum number of attachments is 10!");
  EXPECT_EQ(AttachmentLimitText(), L"The maximum number of attachments is 10!");
}

}  // namespace
