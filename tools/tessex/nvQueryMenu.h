// The menu that picks a class of the open database, takes a predicate over it, runs it and shows
// every object found, member by member.
#ifndef TESSEX_NVQUERYMENU_H
#define TESSEX_NVQUERYMENU_H

#include "d_Ref_Any.h"
#include "d_Varray.h"
#include "oInterface.h"
#include "shMenu.h"

class nvQueryMenu : public shMenu {
public:
    // Asks for a database first when none is open.
    nvQueryMenu();

    // Whether a database is open, so that the menu can be entered.
    bool isReady() const;
    // Runs the menu until the user leaves it or an error is reported.
    void run();
    void help();
    void newQuery();
    // Lists the classes and takes the user's choice; false when it names none of them.
    bool selectExtent();
    void readCondition();
    // Runs the predicate over the chosen class and shows the objects found.
    void execute();
    // One object block: the class line, then every member.
    void displayObject(d_Object *object, oInterface *cls);
    // One member entry, with its value read at its offset in the object.
    void displayMember(d_Object *object, oMember *member);

    d_String condition;
    d_String extentName;
    // Position of the chosen class in the database's class list; -1 until a valid choice.
    int32_t extentIndex;
    d_Varray<d_Ref_Any> result;

private:
    // Forgets the choice of class and the predicate.
    void clearQuery();
    // Shows the object the reference names, or says that its record cannot be read.
    void displayFound(const d_Ref_Any &found, oInterface *cls);
    // Writes a member's value by its type code.
    void displayValue(char *address, oMember *member);
};

#endif
