// One node of the parse tree: its kind, its words and its children.
#ifndef TESSELC_NODE_H
#define TESSELC_NODE_H

#include <string>
#include <vector>

class Node {
public:
    std::string name;               // the node's kind: "root", "class", "attribute", ...
    std::vector<std::string> values; // names, type names and keywords, in the order added
    std::vector<Node *> subNodes;   // children, in the order added; not owned

    explicit Node(const char *name);

    void addValue(const char *value);
    void addSubNode(Node *child);
    // The value at the index; the empty string when the node has fewer values.
    const std::string &valueAt(size_t index) const;
    // Whether an attribute, relationship or parameter has a collection type: its "aCollection"
    // child, whose values are the kind and the element type.
    bool hasCollectionType() const;
    // The name of an attribute, relationship or method: the value behind its type, which a
    // collection type keeps in its own child.
    const std::string &memberName() const;
    // Debug dump of the subtree in pre-order.
    void display() const;
};

#endif
