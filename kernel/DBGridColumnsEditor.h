#pragma once
// The grid's columns editor (the designer's "Редактор ко&лонок..."): the columns listed,
// added, deleted and put in order, each with its field, caption, width and visibility.
// It edits a copy; OK writes the grid's Columns. Asked through the dialog service, so a
// run without a desktop cancels it and tests may fill it.
namespace vel {

class TDBGrid;

// True when the person confirmed (the grid's columns then are what the editor showed).
bool EditDBGridColumns(TDBGrid *Grid);

} // namespace vel
