/*
 * Checks the ODL parser by running sources through the helpers of OdlTestSupport.h. Accepted
 * sources are parsed inside the test process with ParsedSource, and each tree is compared with its
 * one-line describe() text. A source with a syntax error ends the process, so it is parsed in a
 * child with parseInChild. Its captured output is then split into the context line, the caret line
 * and the message, and each part is checked. Every failing case expects exit status 1 and exactly
 * one error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OdlTestSupport.h"

namespace {

// An input and the tree expected from it, written as describe() writes it.
struct TreeCase {
    std::string source;
    std::string tree; // as describe() writes it
};

TEST(OdlGrammar, AcceptedSourcesGiveTheirTrees)
{
    // Keywords match without a word boundary, so "classA{attributelongx;}" parses. For the same
    // reason "int x" reads as the direction "in" and then the type "t". A comma directly before
    // ')' is accepted here, while the error cases refuse one followed by a blank. The last source
    // has a NUL after its first definition, and parsing stops there because the parser gets
    // c_str().
    const TreeCase cases[] = {
        {"", "root"},
        {" \r\n\t \n", "root"},
        {"interface P (extent Ps) { attribute string name; relationship set<Q> qs inverse Q::p; };",
         "root[interface(P)[extent(Ps) attribute(string,name) relationship(qs,inverse,Q,p)[aCollection(set,Q)]]]"},
        {"class B extends A (extent Bs) { relationship A a; long f(); };",
         "root[class(B)[extends(A) extent(Bs) relationship(A,a) method(long,f)]]"},
        {"class C { void f(in long x, out set<B> y, inout string z); };",
         "root[class(C)[method(void,f)[aParameter(in,long,x) aParameter(out,y)[aCollection(set,B)] "
         "aParameter(inout,string,z)]]]"},
        {"class A {}; class B { };\ninterface C { attribute long x;};",
         "root[class(A) class(B) interface(C)[attribute(long,x)]]"},
        {"class A { long f(); long g( ); long h(in long x,); long k(in long x); };",
         "root[class(A)[method(long,f) method(long,g) method(long,h)[aParameter(in,long,x)] "
         "method(long,k)[aParameter(in,long,x)]]]"},
        {"class A { attribute timestamp t; attribute time u; attribute unsigned long v; attribute unsigned short w; };",
         "root[class(A)[attribute(timestamp,t) attribute(time,u) attribute(unsigned long,v) "
         "attribute(unsigned short,w)]]"},
        {"classA{attributelongx;};", "root[class(A)[attribute(long,x)]]"},
        {"class A { void f(int x); };", "root[class(A)[method(void,f)[aParameter(in,t,x)]]]"},
        {"class A { relationship long l; attribute bag<Item> items; relationship list<B> bs; };",
         "root[class(A)[relationship(long,l) attribute(items)[aCollection(bag,Item)] "
         "relationship(bs)[aCollection(list,B)]]]"},
        {std::string("class A {};\0 not read", 21), "root[class(A)]"},
    };
    for (const TreeCase &c : cases) {
        // Labels any failure with the source, since every case shares the same assertions.
        SCOPED_TRACE(c.source);
        // Resets the node manager and the line counter, then parses while capturing std::cout, so
        // each case starts as a fresh run.
        ParsedSource parsed(c.source);
        EXPECT_EQ(describe(parsed.root()), c.tree);
        // An accepted source, empty ones included, prints only the progress line and a count of
        // zero errors.
        EXPECT_EQ(parsed.output(), "\nODL: Parsing input file...done\n  0 error(s) found.\n");
    }
}

TEST(OdlGrammar, TheFirstNodeMadeIsTheRoot)
{
    ParsedSource parsed("class A {};");
    // Checks that NodesManager::init leaves the manager so that the first node the parse creates
    // becomes its root.
    EXPECT_EQ(NodesManager::root, parsed.root());
}

// A refused input, the message and line number it should report, and the text from the caret to
// the end of the context line.
struct ErrorCase {
    std::string source;
    const char *message;
    int line;
    std::string atCaret; // what the context line shows from the caret on ("" at the end of the text)
};

// The display's lines, as parseInChild's output holds them behind the progress message.
struct Display {
    std::string context, caret, rest;
};

// Gives an empty Display when the output does not begin with the progress header, so every later
// comparison fails visibly rather than reading the wrong lines.
Display splitDisplay(const std::string &output)
{
    const std::string progress = "\nODL: Parsing input file...\n\n";
    Display display;
    if (output.compare(0, progress.size(), progress) != 0)
        return display;
    std::istringstream lines(output.substr(progress.size()));
    std::getline(lines, display.context);
    std::getline(lines, display.caret);
    // Using '\0' as the delimiter reads all the remaining text, newlines included, into rest.
    std::getline(lines, display.rest, '\0');
    return display;
}

TEST(OdlGrammar, SyntaxErrorsAreShownWhereTheyAreFound)
{
    const ErrorCase cases[] = {
        {"class A { attribute longName x; };", "Missing character ';'", 1, "x; };"},
        {"class A { attribute settings s; };", "Missing character '<'", 1, "tings s; };"},
        {"class A { attribute unsigned  long y; };", "Missing character ';'", 1, "y; };"},
        {"class A { attribute set<long s; };", "Missing character '>'", 1, "s; };"},
        {"// note\nclass A {};", "There aren't the words 'interface' or 'class'", 1, "// note class A {};"},
        {"class A {\n  // note\n};", "Invalid Syntax", 2, "// note };"},
        {"class A {};\njunk", "There aren't the words 'interface' or 'class'", 2, "junk"},
        {"class A { void f(in long x, ); };", "Missing words 'in' or 'out' or 'inout' or character ')'", 1, "); };"},
        {"class A { void f(x); };", "Missing words 'in' or 'out' or 'inout' or character ')'", 1, "x); };"},
        {"class A { void f(in long x y); };", "',' or ')' missed", 1, "y); };"},
        {"class A { long x; };", "Missing character '('", 1, "; };"},
        {"class A { atribute long x; };", "Missing character '('", 1, "x; };"},
        {"class A { f; };", "Invalid Syntax", 1, "; };"},
        {"class A { relationship B b inverse B a; };", "Missing character '::'", 1, "a; };"},
        {"class B extends A, C {};", "Missing character '{'", 1, ", C {};"},
        {"class B (extent Bs) extends A {};", "Missing character '{'", 1, "extends A {};"},
        {"class A (extent) {};", "Invalid Syntax", 1, ") {};"},
        {"class A (Bs) {};", "Invalid Syntax", 1, "Bs) {};"},
        {"class A (extent Bs {};", "Missing character ')'", 1, "{};"},
        {"class {};", "Invalid Syntax", 1, "{};"},
        {"class A {", "Invalid Syntax", 1, ""},
        {"class A {}", "Missing character ';'", 1, ""},
        {std::string("class A {\0};", 12), "Invalid Syntax", 1, ""},
        {"class A { \x01\xff };", "Invalid Syntax", 1, "\x01\xff };"},
        {"class A {\r\n  attribute long x;\r\n  attribute long y\r\n};\r\n", "Missing character ';'", 4, "};  "},
        {"class A {\r  attribute long y\r};", "Missing character ';'", 1, "};"},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.source);
        ChildRun run = parseInChild(c.source);
        EXPECT_EQ(run.exitStatus, 1);
        Display display = splitDisplay(run.output);
        std::string::size_type caret = display.caret.find('^');
        // Stops this case when no caret is found, so the arithmetic on caret below never uses
        // npos.
        ASSERT_NE(caret, std::string::npos) << run.output;
        // The caret line is two blanks, then hyphens up to the error's column, then '^'. So the
        // caret's index is also the column in the context line.
        EXPECT_EQ(display.caret, "  " + std::string(caret - 2, '-') + "^");
        // When the caret sits past the end of the context, min makes substr return "", which
        // matches cases whose error is at the end of the text.
        EXPECT_EQ(display.context.substr(std::min(caret, display.context.size())), c.atCaret);
        EXPECT_EQ(display.rest, "  ERROR: Line " + std::to_string(c.line) + " = " + c.message +
                                    "\n\n  1 error(s) found. Abort compilation.\n");
    }
}

TEST(OdlGrammar, SyntaxErrorDisplayShowsTheDefinitionAroundTheError)
{
    // The error is at the '}' after "x". The context starts some characters earlier, so the caret
    // lands after 20 hyphens.
    ChildRun run = parseInChild("class A { attribute long x };");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, "\nODL: Parsing input file...\n\n"
                          "   { attribute long x };\n"
                          "  --------------------^\n"
                          "  ERROR: Line 1 = Missing character ';'\n"
                          "\n"
                          "  1 error(s) found. Abort compilation.\n");
}

TEST(OdlGrammar, ErrorDisplayStartsAtTheDefinitionInError)
{
    // The context never reaches back into the definition before.
    ChildRun run = parseInChild("class First { attribute long a; };\nclass B { long x; };");
    EXPECT_EQ(run.exitStatus, 1);
    Display display = splitDisplay(run.output);
    // The earlier definition does not appear in the context. Two blanks plus "class B { long x"
    // are 18 characters, so the caret's 16 hyphens put it under the ';' where '(' was expected.
    EXPECT_EQ(display.context, "  class B { long x; };");
    EXPECT_EQ(display.caret, "  ----------------^");
}

} // namespace
