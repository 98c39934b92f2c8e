// The safety number as the dialog shows it: its groups, cut at single spaces.
export const safetyGroups = (number) => (typeof number === 'string' && number ? number.split(' ') : []);
