// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// isAttachment() for many entities of one tree: the text content of the tree's root, which
// decides about each entity below it, is looked up once instead of once per entity.

namespace Velmo {

class Content;

class AttachmentTest
{
public:
    bool operator()(Content *c);

private:
    Content *rootTextOf(Content *c);

    Content *m_root = nullptr;
    Content *m_rootText = nullptr;
};

} // namespace Velmo
