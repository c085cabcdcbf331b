// The Quick Start help's thirteen topics: a title each and a body of paragraphs, lines
// separated by CR LF and paragraphs by an empty line.
#pragma once

#include <string>
#include <vector>

struct QuickStartTopic {
    std::wstring title;
    std::wstring body;
};

const std::vector<QuickStartTopic>& quickStartTopics();
