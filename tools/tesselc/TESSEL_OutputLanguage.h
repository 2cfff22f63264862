// The schema back end: registers one class description per ODL definition in the domain named
// after the database, then creates the database with those classes as its schema.
#ifndef TESSELC_TESSEL_OUTPUTLANGUAGE_H
#define TESSELC_TESSEL_OUTPUTLANGUAGE_H

#include <string>

#include "OutputLanguage.h"
#include "oMember.h"

class oClass;

class TESSEL_OutputLanguage : public OutputLanguage {
public:
    // Start and stop the engine; stopping closes the new database's files.
    TESSEL_OutputLanguage();
    ~TESSEL_OutputLanguage() override;

    // Registers the classes in ODL order and creates the database at the path. The tree must have
    // passed SchemaCheck. A database that exists already (left as it is) or one that cannot be
    // created is reported on the standard output and marks the run as failed. Answers the empty
    // string.
    std::string translate(Node *root, std::string databasePath) override;

    // The member type code of an ODL literal type, or -1 for any other name.
    static long translateLiteral(std::string type);

    // How the engine describes an attribute or relationship: its type code and the class it
    // names, if any (every collection is an engine d_Varray; an embedded object or a reference
    // names a class of the file).
    struct MemberType {
        oMember::types type;
        std::string className;
        bool engineClass;
        // The member's class descriptor in a database of the domain ("" for none).
        std::string descriptor(const std::string &domain) const;
    };
    static MemberType memberType(const Node *member);

    // Whether translate created the database.
    bool succeeded() const { return created; }

private:
    // Whether a database is at the path (directory and name).
    static bool databaseExists(const std::string &databasePath);
    // Lays the class out as its definition says: its base (or the persistent part), then its members.
    static void describe(oClass *cls, const Node *definition, const std::string &domain);
    // Adds the member an attribute or relationship node describes; any other node adds nothing.
    static void addMember(oClass *cls, const Node *member, const std::string &domain);

    bool created;
};

#endif
