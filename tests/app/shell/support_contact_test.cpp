#include "shell/support_contact.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using namespace SupportContact;

Diagnostics sample() {
  Diagnostics d;
  d.appVersion = "0.1.0";
  d.build = "193";
  d.systemName = "Debian GNU/Linux 12 (bookworm)";
  d.osVersion = "6.1";
  d.architecture = "x86_64";
  d.songsInList = 12345;
  d.toReview = 3;
  d.confident = 4;
  d.failed = 1;
  d.alreadyTagged = 2;
  d.applied = 0;
  d.undoAvailable = true;
  return d;
}

TEST(SupportContact, DiagnosticsBlockListsTheLastEightProblems) {
  Diagnostics d = sample();
  EXPECT_EQ(diagnosticsBlock(d),
            "--- Diagnostics (please keep this) ---\n"
            "Orvellion 0.1.0 (build 193)\n"
            "Debian GNU/Linux 12 (bookworm), Linux 6.1 (x86_64)\n"
            "Songs in the list: 12345 (to review 3, confident 4, failed 1, already tagged 2, "
            "applied 0)\n"
            "Undo history: available\n"
            "Problems this session: none");

  d.undoAvailable = false;
  for (int i = 1; i <= 10; ++i) d.problems.push_back("p" + std::to_string(i));
  const std::string block = diagnosticsBlock(d);
  EXPECT_NE(block.find("Undo history: not available\n"), std::string::npos);
  EXPECT_NE(block.find("\nProblems this session:\n- p3\n- p4\n"), std::string::npos);
  EXPECT_TRUE(block.ends_with("- p9\n- p10"));
  EXPECT_EQ(block.find("- p2\n"), std::string::npos);
}

TEST(SupportContact, MailLinkKeepsEachValueWhole) {
  auto link = mailtoURL("Q&A = 1+1?", "a&b=c\n#1 café", "help@example.org");
  ASSERT_TRUE(link);
  EXPECT_EQ(*link,
            "mailto:help@example.org?subject=Q%26A%20%3D%201%2B1%3F"
            "&body=a%26b%3Dc%0A%231%20caf%C3%A9");
  // Text that is not UTF-8, or an address that would change the link.
  EXPECT_FALSE(mailtoURL("s", "bad \xC3( bytes", "help@example.org"));
  EXPECT_FALSE(mailtoURL("s", "b", "help@example.org?cc=someone@else"));
  EXPECT_FALSE(mailtoURL("s", "b", "no address"));
}

TEST(SupportContact, CopiedTextSaysWhatWasCopiedAndWhere) {
  struct Case {
    bool isReport, withDetails;
    std::optional<std::string> mailApp;
    const char* expected;
  };
  const Case cases[] = {
      {true, true, "Thunderbird",
       "Orvellion copied your report, with this computer's details.  Paste it into an email to "
       "help@example.org, or open it as a ready email in Thunderbird."},
      {false, false, std::nullopt,
       "Orvellion copied your message.  Paste it into an email to help@example.org."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(copiedText(c.isReport, c.withDetails, c.mailApp, "help@example.org"), c.expected);
  EXPECT_EQ(mailAppDidNotOpenText("help@example.org"),
            "Your message is still copied.  Paste it into an email to help@example.org.");
}

TEST(SupportContact, MessagesCarryTheVersionAndTheBlock) {
  const auto report = bugReport(sample());
  EXPECT_EQ(report.subject, "Orvellion bug report (v0.1.0)");
  EXPECT_TRUE(report.body.starts_with(
      "What happened, and what did you expect instead?\n\n\nSteps to reproduce (if you know "
      "them):\n\n\n--- Diagnostics"));
  const auto message = supportMessage(sample());
  EXPECT_EQ(message.subject, "Orvellion support (v0.1.0)");
  EXPECT_TRUE(message.body.starts_with("How can I help?\n\n\n--- Diagnostics"));
}

TEST(SupportContact, KernelVersionIsShortened) {
  const std::pair<const char*, const char*> cases[] = {
      {"6.1.0-18-amd64", "6.1"}, {"6.8.12", "6.8.12"}, {"5.15.0", "5.15"},
      {"6.10", "6.10"},          {"weird", "weird"},   {"7", "7"}};
  for (auto [release, expected] : cases) EXPECT_EQ(shortKernelVersion(release), expected);
}

}  // namespace
}  // namespace orv
