// The ODL grammar, one class per element. Each analyze recognises its element at text + pos,
// makes the element's nodes under the parent and answers 0 with the position behind the element,
// or answers 1 when the element is absent (no node made, the position at most past the blanks
// skipped first). The text is that of the current top-level definition, so that error displays
// start there. Every syntax error ends the program.
#ifndef TESSELC_CUSTOMAREAS_H
#define TESSELC_CUSTOMAREAS_H

class Node;

// The whole file: definitions up to the end of the text.
class aStart {
public:
    static int analyze(const char *text, int &pos, Node *parent);
};

// "interface" name [base clause] [extent clause] "{" { member } "}" ";"
class aInterface {
public:
    static int analyze(const char *text, int &pos, Node *parent);
};

// "class", otherwise as an interface.
class aClass {
public:
    static int analyze(const char *text, int &pos, Node *parent);
};

// "extends" name
class aInheritance {
public:
    static int analyze(const char *text, int &pos, Node *parent);
};

// "(" "extent" name ")"
class aExtent {
public:
    static int analyze(const char *text, int &pos, Node *parent);
};

// "attribute" (collection type | type) name ";"
class aAttribute {
public:
    static int analyze(const char *text, int &pos, Node *parent);
};

// "relationship" (collection type | name) name ["inverse" name "::" name] ";"
class aRelationship {
public:
    static int analyze(const char *text, int &pos, Node *parent);
};

// type name parameter list ";" -- any member that begins with a type and is nothing else.
class aMethod {
public:
    static int analyze(const char *text, int &pos, Node *parent);
};

// ("set" | "list" | "bag") "<" type ">"
class aCollection {
public:
    static int analyze(const char *text, int &pos, Node *parent);
};

// "(" [parameter {"," parameter}] ")", each parameter ("inout" | "out" | "in") (collection type |
// type) name. Always present where it is asked for: a missing "(" is a syntax error.
class aParameter {
public:
    static int analyze(const char *text, int &pos, Node *parent);
};

// ODL constructs that this compiler's language leaves out; no rule uses them.
class aModule {
public:
    virtual void analyze(const char *) {}
};

class aUnion {
public:
    virtual void analyze(const char *) {}
};

class aEnum {
public:
    virtual void analyze(const char *) {}
};

class aComment {
public:
    virtual void analyze(const char *) {}
};

class aRaises {
public:
    virtual void analyze(const char *) {}
};

// Answers absent, as an element that is never there.
class aStruct {
public:
    static int analyze(const char *, int &, Node *) { return 1; }
};

#endif
