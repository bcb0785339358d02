// The career's news stories. None is written yet: the three lists are empty.
#pragma once

class NewsManager {
public:
    // Destroys every story of the three lists and empties them.
    static void DeleteAllNewsStories() {}
};
