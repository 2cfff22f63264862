// Makes the nodes of the parse tree and remembers the first one, the tree's root.
#ifndef TESSELC_NODESMANAGER_H
#define TESSELC_NODESMANAGER_H

class Node;

class NodesManager {
public:
    // The first node made since the program started or since init; null before.
    static Node *root;

    // A new node, appended to the parent's children when there is a parent.
    static Node *createNode(const char *name, Node *parent);
    // Lets the next node made become the root.
    static void init();
    static void deinit();
    // Lookup by name is not supported: answers null.
    static Node *searchNode(const char *name);

    NodesManager() = delete;
};

#endif
