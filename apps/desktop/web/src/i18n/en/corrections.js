// Corrections: an entry here replaces the English of the same key in an earlier group.
export default {};
