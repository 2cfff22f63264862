/*
 * Allocates nodes, links each to its parent, and keeps the first one made since init as the root;
 * deinit frees nothing.
 */
#include "NodesManager.h"

#include "Node.h"

Node *NodesManager::root = nullptr;

Node *NodesManager::createNode(const char *name, Node *parent)
{
    Node *node = new Node(name);
    if (!root)
        root = node;
    if (parent)
        parent->addSubNode(node);
    return node;
}

void NodesManager::init()
{
    root = nullptr;
}

void NodesManager::deinit() {}

Node *NodesManager::searchNode(const char *)
{
    return nullptr;
}
