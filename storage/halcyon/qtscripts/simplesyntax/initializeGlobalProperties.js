// Run in every engine made with the simple syntax, after the helpers: the
// global properties every script may read.

var simpleSyntax = true;
