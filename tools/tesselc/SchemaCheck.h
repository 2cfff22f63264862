// The check of a parsed schema before anything is written: what the back ends cannot honour is
// refused, so that a run either writes headers and a database that agree or writes nothing.
#ifndef TESSELC_SCHEMACHECK_H
#define TESSELC_SCHEMACHECK_H

#include <string>

class Node;

class SchemaCheck {
public:
    // Whether the headers and the database can be made from the tree for the database path. When
    // not, prints one line "ERROR: " with the first fault and where it is, in the source's order:
    // the path's database name, then per class its name, its base and its members, then the
    // inverses of the relationships. Refused are a path without a database name, or whose database
    // name is System or names a Windows device; a class name used twice; a reserved class or member
    // name (nor may a class be named System in any letter case or like a Windows device, nor a
    // member like its class); a base that is not a class defined earlier; a member name used twice
    // in a class or its bases; an attribute type that is neither an ODL literal type nor a class of
    // the file, or a class defined later (its size is needed), or a class as a collection's
    // element; a relationship whose target is not a class of the file; an inverse that is not a
    // relationship of the target class (its own or a base's) to the class or one of its bases.
    static bool accepts(const Node *root, const std::string &databasePath);

    // Whether a generated header or the program cannot use the name for a class or a member: a
    // C++ keyword, a name that the engine's public headers declare, a public member function of
    // d_Object, which every generated class inherits, or a member that generated classes have.
    static bool isReserved(const std::string &name);

    SchemaCheck() = delete;
};

#endif
