/*
 * Holds a parse-tree node's words and children, reads a member's name from those words, and prints
 * subtrees recursively.
 */
#include "Node.h"

#include <iostream>

Node::Node(const char *name) : name(name) {}

void Node::addValue(const char *value)
{
    values.emplace_back(value);
}

void Node::addSubNode(Node *child)
{
    subNodes.push_back(child);
}

const std::string &Node::valueAt(size_t index) const
{
    static const std::string none;
    return index < values.size() ? values[index] : none;
}

bool Node::hasCollectionType() const
{
    return !subNodes.empty() && subNodes.front()->name == "aCollection";
}

const std::string &Node::memberName() const
{
    // A plain type is value 0, so the name is value 1; a collection keeps its type in its child,
    // so the name is value 0.
    return valueAt(hasCollectionType() ? 0 : 1);
}

void Node::display() const
{
    std::cout << "\n::" << name << "\n";
    for (const std::string &value : values)
        std::cout << "  ." << value << "\n";
    for (const Node *child : subNodes)
        child->display();
}
