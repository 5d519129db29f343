// Tests of the description parser: tokenizer, merge rules, includes, defines and errors.
#include "core/description/CDxdTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "core/description/DxdImage.h"
#include "tests/core/description/DescriptionTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

using Qvpf::CDxdTree;
using Qvpf::CParseNode;
using QvTest::DumpTree;
using QvTest::ParseAndDump;
using QvTest::WriteDescriptionFile;

// Lines joined with CR LF, each line ended.
std::string Crlf(std::initializer_list<std::string_view> lines)
{
    std::string text;
    for (std::string_view line : lines)
        text.append(line).append("\r\n");
    return text;
}

std::string ErrorOf(const std::u16string& path)
{
    try {
        CDxdTree tree(path);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "no error";
}

TEST(CDxdTreeTest, TokenizerCases)
{
    const struct
    {
        std::string text;
        std::string tree;
    } cases[] = {
        {"", ""},
        {"*% only a comment\r\n\r\n// and another\r\n", ""},
        // Three fields at most; a fourth token and a brace after the third field are dropped.
        {"*Name: A B C D {\r\n*Next: n\r\n", "*Name:=A;*Next:=n"},
        // A brace after other text ends the line and starts the next one.
        {"*A: x{*B: y}\r\n", "*A:=x{*B:=y}"},
        {"*Feature: F {\r\n*Option: o\r\n}\r\n", "*Feature:=F{*Option:=o}"},
        {"*Text: \"a b{c}(d)\r\ne\"\r\n", "*Text:=a b{c}(d)\r\ne"},
        {"*T: \"50%% %\"q%\" %n\"\r\n", "*T:=50% \"q\" n"},
        {"*D: \"\"\r\n", "*D:="},
        {"*P: ab\"c d\"\r\n", "*P:=ab"},
        {"*P: \"abc", "*P:=abc"},
        // Groups end their field at the matching parenthesis and lose their blanks.
        {"*P: X(1, 2)Y\r\n", "*P:=X(1,2)"},
        {"#DEFINE X(1, 2)Y\r\n*P: X(1,2)\r\n", "*P:=Y"},
        {"*P: (a (b) {c}\"d)\r\n", "*P:=(a(b){c}\"d)"},
        {"*P: 5% off\r\n", "*P:=5%"},
        {"*P: 2*3/4\r\n", "*P:=2*3/4"},
        {"\t*P:\tv\t\r\n", "*P:=v"},
        {std::string("*P: a\0b\r\n", 9), "*P:=ab"},
        {"Name x\r\n*A:\r\n", "*A:="},
        {"*A: 1\n*B: 2\n", "*A:=1;*B:=2"},
        {"*A: 1\r*B: 2\r", "*A:=1;*B:=2"},
        // Comments, also inside tokens.
        {"*P: a//b\r\n*Q: c\r\n", "*P:=a;*Q:=c"},
        {"*P: a *% note\r\n*Q: b\r\n", "*P:=a;*Q:=b"},
        // With CR LF, a marker right before the line end joins the next line to this one.
        {"*P: a *%\r\n*Q: b\r\n*R: c\r\n", "*P:=a;*R:=c"},
        // Line-feed-only files: a comment ends its line, the next line stays a line of its own.
        {"*P: a *% note\n*Q: b\n", "*P:=a;*Q:=b"},
        {"*P: a *%\n*Q: b\n", "*P:=a;*Q:=b"},
        {"*P: a//b\n*Q: c\n", "*P:=a;*Q:=c"},
        // A comment running into the end of the file adds no end-of-file byte.
        {"*P: a//", "*P:=a"},
        {"*P: a// tail", "*P:=a"},
        {"*P: a// tail\r", "*P:=a"},
        {"*P: a *% tail", "*P:=a"},
        // A block opened before any entry of a level is not part of the description.
        {"{\r\n*X: 1\r\n}\r\n*Y: 2\r\n", "*Y:=2"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ParseAndDump(cases[i].text), cases[i].tree);
    }
}

TEST(CDxdTreeTest, MergeRules)
{
    const struct
    {
        std::string text;
        std::string tree;
    } cases[] = {
        {Crlf({"*Name: a", "*Name: b"}), "*Name:=b"},
        {Crlf({"*Feature: F", "{", "*Option: A", "{", "*V: 1", "}", "*Option: B", "*Option: A", "{",
               "*W: 2", "}", "}"}),
         "*Feature:=F{*Option:=A{*V:=1;*W:=2};*Option:=B}"},
        {Crlf({"*Tab: T", "{", "*X: 1", "}", "*Tab: T", "{", "*Y: 2", "}", "*Tab: U"}),
         "*Tab:=T{*Y:=2};*Tab:=U"},
        {Crlf({"*Group: A", "{", "*X: 1", "}", "*Group: B", "{", "*X: 2", "}"}),
         "*Group:=A{*X:=1};*Group:=B{*X:=2}"},
        {Crlf({"*Group: A", "{", "*X: 1", "}", "*Group: A", "{", "*Y: 2", "}"}),
         "*Group:=A{*Y:=2}"},
        {Crlf({"*Group: A", "{", "*X: 1", "}", "*Group: A"}), "*Group:=A"},
        {Crlf({"*Constraint: a", "*Constraint: b", "*Constraint: a"}),
         "*Constraint:=a;*Constraint:=b"},
        // The nearest entry wins: backwards from the current one first.
        {Crlf({"*G: A", "{", "*X: 1", "}", "*G: B", "*G: A"}), "*G:=A{*X:=1};*G:=A"},
        // ... then forwards after it.
        {Crlf({"*Feature: F", "*Name: a", "*Feature: F", "*Name: b"}), "*Feature:=F;*Name:=b"},
        // A second "{" on the same entry continues its block.
        {Crlf({"*Feature: F", "{", "*A: 1", "}", "{", "*B: 2", "}"}), "*Feature:=F{*A:=1;*B:=2}"},
        {Crlf({"*Feature: F", "{", "*A: 1", "}", "*Name: n", "*Feature: F", "{", "*B: 2", "}"}),
         "*Feature:=F{*A:=1;*B:=2};*Name:=n"},
    };
    // Long lists search through an index; the results must not differ.
    std::string fillerText, fillerTree;
    for (int i = 0; i < 20; ++i) {
        fillerText += "*Fill" + std::to_string(i) + ": v\r\n";
        fillerTree += "*Fill" + std::to_string(i) + ":=v;";
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ParseAndDump(cases[i].text), cases[i].tree);
        EXPECT_EQ(ParseAndDump(fillerText + cases[i].text), fillerTree + cases[i].tree);
    }
}

TEST(CDxdTreeTest, IncludesAreRelativeToTheIncludingFileAndShareItsDefines)
{
    WriteDescriptionFile(u"sub\\first.dxdi", Crlf({"*First: D.1", "#include second.dxdi"}));
    WriteDescriptionFile(u"sub\\second.dxdi", Crlf({"#DEFINE D two", "*Second: D"}));
    const std::u16string main = WriteDescriptionFile(
        u"main.dxd",
        Crlf({"#define D one", "#Define D ignored", "*INCLUDE: \"sub\\first.dxdi\"", "*Main: D"}));
    const CDxdTree tree(main);
    EXPECT_EQ(DumpTree(tree), "*First:=one.1;*Second:=one;*Main:=one");
}

TEST(CDxdTreeTest, DefinesReplaceWholeDotComponents)
{
    EXPECT_EQ(ParseAndDump(Crlf({"#DEFINE DLL Strings", "*R: RESDLL.DLL.100", "*S: DLLX.1",
                                 "*T: \"DLL\"", "*U: a..DLL", "*V: DLL."})),
              "*R:=RESDLL.Strings.100;*S:=DLLX.1;*T:=Strings;*U:=a..Strings;*V:=Strings.");
}

TEST(CDxdTreeTest, LaterFilesMergeWithoutTheEarlierDefines)
{
    const std::u16string first = WriteDescriptionFile(
        u"first.dxd", Crlf({"#DEFINE D one", "*Feature: F", "{", "*A: D", "}", "*B: D"}));
    const std::u16string second =
        WriteDescriptionFile(u"second.dxd", Crlf({"*B: D", "*Feature: F", "{", "*C: 1", "}"}));
    CDxdTree tree(first);
    tree.Load(second);
    EXPECT_EQ(DumpTree(tree), "*Feature:=F{*A:=one;*C:=1};*B:=D");
}

TEST(CDxdTreeTest, IncludeInsideABlockMustCloseIt)
{
    WriteDescriptionFile(u"open.dxdi", Crlf({"*A: 1"}));
    WriteDescriptionFile(u"closes.dxdi", Crlf({"*A: 1", "}"}));
    EXPECT_EQ(ParseAndDump(Crlf({"*F: x", "{", "#INCLUDE open.dxdi", "}"})),
              "error: lack of close brace");
    EXPECT_EQ(ParseAndDump(Crlf({"*F: x", "{", "#INCLUDE closes.dxdi", "*B: 2"})),
              "*F:=x{*A:=1};*B:=2");
}

TEST(CDxdTreeTest, ErrorsCarryTheirTexts)
{
    WriteDescriptionFile(u"self.dxdi", Crlf({"*A: 1", "#INCLUDE self.dxdi"}));
    WriteDescriptionFile(u"ping.dxdi", Crlf({"#INCLUDE pong.dxdi"}));
    WriteDescriptionFile(u"pong.dxdi", Crlf({"#INCLUDE PING.DXDI"}));
    const struct
    {
        std::string text;
        std::string error;
    } cases[] = {
        {Crlf({"*A: 1", "}"}), "too many close braces"},
        {Crlf({"*A: 1", "{", "*B: 2"}), "lack of close brace"},
        // The closing brace on the last line without a line end is lost.
        {"*A: x\r\n{\r\n*B: y}", "lack of close brace"},
        {Crlf({"#INCLUDE \"sub\\none.dxdi\""}), "C:\\drv\\sub\\none.dxdi is not found"},
        {Crlf({"#INCLUDE self.dxdi"}), "C:\\drv\\self.dxdi includes itself"},
        {Crlf({"#INCLUDE ping.dxdi"}), "C:\\drv\\PING.DXDI includes itself"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ParseAndDump(cases[i].text), "error: " + cases[i].error);
    }
    EXPECT_EQ(ErrorOf(u"C:\\drv\\missing.dxd"), "C:\\drv\\missing.dxd is not found");
}

TEST(CDxdTreeTest, IncludeChainsHaveAFixedDepth)
{
    // Each file includes the next one; the chain is one file longer than allowed.
    const size_t files = CDxdTree::kMaxIncludeNesting + 1;
    for (size_t i = 0; i < files; ++i) {
        std::string text = "*Level" + std::to_string(i) + ": x\r\n";
        if (i + 1 < files)
            text += "#INCLUDE f" + std::to_string(i + 1) + ".dxdi\r\n";
        const std::string name = "f" + std::to_string(i) + ".dxdi";
        WriteDescriptionFile(std::u16string(name.begin(), name.end()), text);
    }
    EXPECT_EQ(ErrorOf(u"C:\\drv\\f1.dxdi"), "no error");
    EXPECT_EQ(ErrorOf(u"C:\\drv\\f0.dxdi"),
              "C:\\drv\\f" + std::to_string(files - 1) + ".dxdi is nested too deeply");
}

TEST(CDxdTreeTest, EntriesBeforeAnErrorStay)
{
    const std::u16string path = WriteDescriptionFile(u"main.dxd", Crlf({"*A: 1", "}", "*B: 2"}));
    CDxdTree tree;
    EXPECT_THROW(tree.Load(path), std::invalid_argument);
    EXPECT_EQ(DumpTree(tree), "*A:=1");
}

TEST(CDxdTreeTest, CompiledFileMergesLikeItsText)
{
    const std::string base = Crlf({"*Feature: F", "{", "*Option: A", "*Name: base", "}"});
    const std::string layer =
        Crlf({"*Feature: F", "{", "*Option: B", "*Name: layer", "}", "*Tab: T", "{", "}"});
    const std::vector<uint8_t> compiled = QvTest::CompileText(layer);
    const std::u16string basePath = WriteDescriptionFile(u"base.dxd", base);
    const std::u16string textPath = WriteDescriptionFile(u"layer.dxdt", layer);
    const std::u16string binPath = WriteDescriptionFile(
        u"layer.dxdb",
        std::string_view(reinterpret_cast<const char*>(compiled.data()), compiled.size()));

    CDxdTree fromText(basePath), fromImage(basePath), fromBuffer(basePath);
    fromText.Load(textPath);
    fromImage.Load(binPath);
    fromBuffer.LoadBuffer(std::as_bytes(std::span(compiled)));
    EXPECT_EQ(DumpTree(fromText), "*Feature:=F{*Option:=A;*Name:=layer;*Option:=B};*Tab:=T{}");
    EXPECT_EQ(DumpTree(fromImage), DumpTree(fromText));
    EXPECT_EQ(DumpTree(fromBuffer), DumpTree(fromText));
    const auto a = Qvpf::BuildDxdImage(fromText);
    const auto b = Qvpf::BuildDxdImage(fromImage);
    EXPECT_TRUE(std::ranges::equal(a->Bytes(), b->Bytes()));
}

TEST(CDxdTreeTest, SmallOrNonZeroStartFilesAreText)
{
    // 44 bytes or less is text even when it starts with zero bytes: they add nothing.
    EXPECT_EQ(ParseAndDump(std::string(10, '\0') + "*A: 1\r\n"), "*A:=1");
    EXPECT_EQ(ParseAndDump(std::string(50, ' ') + "*A: 1\r\n"), "*A:=1");
    // Larger and starting with two zero bytes: taken for an image, so one that is none is an
    // error naming the file rather than an empty description.
    EXPECT_EQ(ParseAndDump(std::string(2, '\0') + "*A: 1\r\n" + std::string(60, ' ')),
              "error: C:\\drv\\main.dxd is not a valid compiled description");
}

TEST(CDxdTreeTest, OneLoadOpensABoundedNumberOfFiles)
{
    // Each file includes the next twice: well within the nesting depth, yet 2^12 - 1 opens.
    constexpr int kFiles = 12;
    for (int i = 0; i < kFiles; ++i) {
        const std::string next = "#INCLUDE fan" + std::to_string(i + 1) + ".dxdi";
        const std::string text = i + 1 < kFiles ? Crlf({next, next}) : Crlf({"*Leaf: x"});
        const std::string name = "fan" + std::to_string(i) + ".dxdi";
        WriteDescriptionFile(std::u16string(name.begin(), name.end()), text);
    }
    // Nine levels open 511 files: no error.
    EXPECT_EQ(ErrorOf(u"C:\\drv\\fan3.dxdi"), "no error");
    const std::string error = ErrorOf(u"C:\\drv\\fan0.dxdi");
    EXPECT_TRUE(error.ends_with(".dxdi is past the file limit of a load")) << error;
}

TEST(CDxdTreeTest, OneLoadReadsABoundedNumberOfBytes)
{
    // Half the budget of comment text, included twice, plus the including file's own bytes.
    const std::string half = "//" + std::string(CDxdTree::kMaxBytesPerLoad / 2 - 4, ' ') + "\r\n";
    const std::u16string halfPath = WriteDescriptionFile(u"half.dxdi", half);
    WriteDescriptionFile(u"twice.dxd", Crlf({"#INCLUDE half.dxdi", "#INCLUDE half.dxdi"}));
    EXPECT_EQ(ErrorOf(u"C:\\drv\\twice.dxd"),
              "C:\\drv\\half.dxdi is past the text limit of a load");
    // Each load has a budget of its own.
    CDxdTree tree(halfPath);
    EXPECT_NO_THROW(tree.Load(halfPath));
}

TEST(CDxdTreeTest, BlockDepthIsBounded)
{
    // A file of nothing but opening braces would otherwise make one block per byte.
    const auto braces = [](int32_t count) {
        std::string text;
        for (int32_t i = 0; i < count; ++i)
            text += "{\r\n";
        for (int32_t i = 0; i < count; ++i)
            text += "}\r\n";
        return text;
    };
    EXPECT_EQ(ParseAndDump(braces(CDxdTree::kMaxBlockDepth)), "");
    EXPECT_EQ(ParseAndDump(braces(CDxdTree::kMaxBlockDepth + 1)),
              "error: blocks nested too deeply");
}

TEST(CDxdTreeTest, DeepNestingUsesNoStack)
{
    // Compiling, importing and freeing walk the tree without recursion. Text stops at
    // kMaxBlockDepth, so the tree is built entry by entry.
    constexpr int kDepth = 30000;
    CDxdTree tree;
    for (int i = 0; i < kDepth; ++i) {
        tree.AddEntry("*A:", "x");
        tree.EnterBlock();
    }
    for (int i = 0; i < kDepth; ++i)
        ASSERT_TRUE(tree.LeaveBlock());
    const std::unique_ptr<Qvpf::DxdImage> image = Qvpf::BuildDxdImage(tree);
    ASSERT_TRUE(image->HasTables());
    EXPECT_EQ(image->NodeCount(), 2u * kDepth + 2);
    CDxdTree copy;
    copy.LoadBuffer(image->Bytes());
    EXPECT_EQ(copy.GetDepth(), 0);
    const CParseNode* deepest = copy.GetRoot();
    int depth = 0;
    while (deepest->GetNext() && deepest->GetNext()->GetFirstChild()) {
        deepest = deepest->GetNext()->GetFirstChild();
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
}

TEST(CDxdTreeTest, LoadBufferIgnoresNullAndInvalidData)
{
    CDxdTree tree;
    tree.LoadBuffer({});
    const std::byte junk[50] = {};
    tree.LoadBuffer(junk);
    EXPECT_EQ(DumpTree(tree), "");
    EXPECT_EQ(tree.GetDepth(), 0);
}

} // namespace
